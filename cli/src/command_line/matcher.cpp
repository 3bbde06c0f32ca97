/*
 * Matches the words of a command line against a tree of CommandDef and gives the values found per
 * argument id, with a nested Matches for the chosen subcommand, or a ParseError that holds a
 * finished help or usage text. match_command_line first decides whether the root handles the line
 * at all; if it does not, every word goes unparsed to the root's first positional. Otherwise a
 * CommandMatcher walks the words of one command, sorting each into a positional, a long option, a
 * short cluster or a plain word. A plain word that names a subcommand hands the remaining words to
 * a new matcher for that subcommand, whose result is attached below this one. Each matcher ends in
 * finish, which checks the required subcommand, conflicts and required arguments and then fills in
 * flags and defaults that were not given.
 */
#include "command_line/matcher.hpp"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

#include "command_line/help_text.hpp"
#include "command_line/suggestion.hpp"
#include "command_line/value_parsers.hpp"
#include "support/expected.hpp"
#include "support/join.hpp"
#include "support/utf8.hpp"

namespace zelk::command_line {

namespace {

using Words = std::span<const std::string>;
using Path = std::vector<std::string>;

// Help travels through the error channel with Kind::Help, so matching stops at once and the caller
// prints the text instead of running a command.
ParseError help_display(const CommandDef& command, const Path& path) {
    return ParseError{ParseError::Kind::Help, render_help(command, path)};
}

// With body "unrecognized subcommand 'lst'", what "subcommand" and similar "list", the result
// gains a blank line and "tip: a similar subcommand exists: 'list'"; with no similar candidate the
// body comes back unchanged.
std::string with_tip(std::string body, const char* what, const std::optional<std::string>& similar) {
    if (similar) body += "\n\n  tip: a similar " + std::string(what) + " exists: '" + *similar + "'";
    return body;
}

std::vector<std::string> subcommand_names(const CommandDef& command) {
    std::vector<std::string> names;
    for (const auto& sub : command.subcommands) names.push_back(sub.name);
    return names;
}

// Candidates for a suggestion after an unknown long option; "--help" is added by hand because it
// has no ArgDef of its own.
std::vector<std::string> long_names(const CommandDef& command) {
    std::vector<std::string> names;
    for (const auto& arg : command.args) {
        if (arg.kind != ArgKind::Positional) names.push_back("--" + arg.long_name);
    }
    names.emplace_back("--help");
    return names;
}

// Walks the words of one command (a group or a leaf) and, for a group,
// hands the rest to the chosen subcommand.
class CommandMatcher {
  public:
    CommandMatcher(const CommandDef& command, Path path, Words words)
        : command_(command), path_(std::move(path)), words_(words), positionals_(command.positionals()) {}

    tl::expected<Matches, ParseError> run() {
        // i_ is a member so that take_following_value can consume the next word by advancing it,
        // and this loop's ++i_ then steps past that value.
        for (i_ = 0; i_ < words_.size(); ++i_) {
            const std::string& word = words_[i_];
            std::optional<ParseError> failure;
            // The order of these tests matters: once a trailing positional has started, every word
            // goes to it, including "--" and hyphen words; after "--", words are plain but can no
            // longer choose a subcommand.
            if (trailing_ != nullptr) {
                failure = take_positional(word);
            } else if (escaped_) {
                failure = take_plain(word);
            } else if (word == "--") {
                escaped_ = true;
            } else if (word.size() > 2 && word.starts_with("--")) {
                failure = take_long(word);
            } else if (word.size() > 1 && word[0] == '-') {
                failure = take_short_cluster(word);
            } else {
                failure = take_plain(word);
            }
            if (failure) return tl::unexpected(std::move(*failure));
            // Choosing a subcommand ends this command's loop; all later words belong to that
            // subcommand.
            if (chosen_ != nullptr) return descend();
        }
        return finish();
    }

  private:
    const ArgDef* next_positional() const {
        return pos_index_ < positionals_.size() ? positionals_[pos_index_] : nullptr;
    }

    bool next_positional_takes_hyphen_words() const {
        const ArgDef* next = next_positional();
        return next != nullptr && next->allow_hyphen_values;
    }

    ParseError error(const std::string& body) const { return usage_error(command_, path_, body); }

    ParseError unexpected(std::string_view word, std::optional<std::string> similar = {}) const {
        return error(with_tip("unexpected argument '" + std::string(word) + "' found", "argument", similar));
    }

    std::optional<ParseError> take_plain(const std::string& word) {
        // Only a group looks for a subcommand, and only before "--"; an unknown word in a group
        // that has positionals falls through to them instead of failing.
        if (!command_.subcommands.empty() && !escaped_) {
            chosen_ = command_.find_subcommand(word);
            if (chosen_ != nullptr) return std::nullopt;
            if (positionals_.empty()) {
                return error(with_tip("unrecognized subcommand '" + word + "'", "subcommand",
                                      closest_match(word, subcommand_names(command_))));
            }
        }
        return take_positional(word);
    }

    std::optional<ParseError> take_positional(const std::string& word) {
        const ArgDef* arg = trailing_ != nullptr ? trailing_ : next_positional();
        if (arg == nullptr) return unexpected(word);
        auto& values = matches_.values[arg->id];
        // given_ records an argument once, at its first value, which fixes the order that
        // first_conflict reports in.
        if (values.empty()) given_.push_back(arg);
        values.emplace_back(word);
        // A trailing argument keeps trailing_ set so it takes every later word; a multiple one
        // keeps pos_index_ on itself and takes every later plain word; any other positional moves
        // on to the next.
        if (arg->trailing) {
            trailing_ = arg;
        } else if (!arg->multiple) {
            ++pos_index_;
        }
        return std::nullopt;
    }

    std::optional<ParseError> take_long(const std::string& word) {
        // "--state=active" gives name "state" and attached "active", and "--state=" gives an empty
        // attached value; without '=', substr(0, npos) keeps the whole body as the name.
        const std::string_view body = std::string_view(word).substr(2);
        const auto eq = body.find('=');
        const std::string_view name = body.substr(0, eq);
        std::optional<std::string> attached;
        if (eq != std::string_view::npos) attached = std::string(body.substr(eq + 1));

        // Inside the help command itself, "help" is looked up like any other long name.
        if (name == "help" && !command_.is_help_command) {
            if (attached) return flag_with_value("--help", *attached);
            return help_display(command_, path_);
        }
        const ArgDef* arg = command_.find_long(name);
        if (arg == nullptr) {
            // An unknown long option is treated as a value when the next positional accepts hyphen
            // words.
            if (next_positional_takes_hyphen_words()) return take_positional(word);
            return unexpected(word, closest_match("--" + std::string(name), long_names(command_)));
        }
        if (arg->kind == ArgKind::Flag) {
            if (attached) return flag_with_value(arg_display(*arg), *attached);
            return set_flag(*arg);
        }
        if (attached) return set_option(*arg, *attached);
        return take_following_value(*arg);
    }

    std::optional<ParseError> take_short_cluster(const std::string& word) {
        // A hyphen word that does not start with one of our letters is a value
        // when the next positional takes such words (`ssh host -la`).
        const char first = word[1];
        const bool known_first = (first == 'h' && !command_.is_help_command) || command_.find_short(first) != nullptr;
        if (!known_first && next_positional_takes_hyphen_words()) return take_positional(word);

        // Letters are read left to right: flags are set and the scan goes on, while the first
        // letter that takes a value also takes the rest of the word or, if nothing is left, the
        // next word.
        for (std::size_t j = 1; j < word.size(); ++j) {
            const char letter = word[j];
            if (letter == 'h' && !command_.is_help_command) return help_display(command_, path_);
            const ArgDef* arg = command_.find_short(letter);
            if (arg == nullptr) {
                // The error names the whole byte sequence that decode_utf8_at measures at j,
                // rather than a single byte of a multibyte character.
                return unexpected("-" + word.substr(j, quorvan::support::decode_utf8_at(word, j).length));
            }
            if (arg->kind == ArgKind::Flag) {
                if (auto failure = set_flag(*arg)) return failure;
                continue;
            }
            std::string rest = word.substr(j + 1);
            if (rest.empty()) return take_following_value(*arg);
            // "-sactive" and "-s=active" both give the value "active".
            if (rest[0] == '=') rest.erase(0, 1);
            return set_option(*arg, rest);
        }
        return std::nullopt;
    }

    std::optional<ParseError> flag_with_value(const std::string& display, const std::string& value) const {
        return error("unexpected value '" + value + "' for '" + display + "' found; no more were expected");
    }

    std::optional<ParseError> used_twice(const ArgDef& arg) const {
        return error("the argument '" + arg_display(arg) + "' cannot be used multiple times");
    }

    std::optional<ParseError> set_flag(const ArgDef& arg) {
        auto& values = matches_.values[arg.id];
        if (!values.empty()) return used_twice(arg);
        values.emplace_back(true);
        given_.push_back(&arg);
        return std::nullopt;
    }

    std::optional<ParseError> take_following_value(const ArgDef& arg) {
        // A following word that looks like an option is not taken as the value;
        // `--limit=-1` is the way to give a negative number.
        if (i_ + 1 >= words_.size() || (words_[i_ + 1].size() > 1 && words_[i_ + 1][0] == '-')) {
            // The error fires at the end of the words, or when the next word starts with '-' and
            // is longer than one character; a lone "-" is still accepted as a value.
            return error("a value is required for '" + arg_display(arg) + "' but none was supplied");
        }
        ++i_;
        return set_option(arg, words_[i_]);
    }

    std::optional<ParseError> set_option(const ArgDef& arg, const std::string& raw) {
        // An option appears in values only after it has been set, so a second occurrence is
        // refused before its text is converted.
        if (matches_.values.contains(arg.id)) return used_twice(arg);
        auto value = convert(arg, raw);
        if (!value) return std::move(value.error());
        matches_.values[arg.id].push_back(std::move(*value));
        given_.push_back(&arg);
        return std::nullopt;
    }

    tl::expected<MatchedValue, ParseError> convert(const ArgDef& arg, const std::string& raw) const {
        const std::string display = arg_display(arg);
        auto invalid = [&](const ValueError& e) {
            if (e.kind == ValueError::Kind::InvalidUtf8) {
                return tl::unexpected(error("invalid UTF-8 was detected in one or more arguments"));
            }
            std::string body = "invalid value '" + e.value + "' for '" + display + "'";
            if (!e.reason.empty()) body += ": " + e.reason;
            return tl::unexpected(error(body));
        };
        // Choices are checked before the value type, and the stored value is the matching text
        // from arg.choices, picked by the index that parse_choice returns.
        if (!arg.choices.empty()) {
            auto v = parse_choice(raw, arg.choices);
            if (v) return MatchedValue(arg.choices[*v]);
            std::string body = "invalid value '" + v.error().value + "' for '" + display +
                               "'\n  [possible values: " + quorvan::support::join(arg.choices, ", ") + "]";
            return tl::unexpected(error(with_tip(body, "value", closest_match(v.error().value, arg.choices))));
        }
        switch (arg.value_type) {
            case ValueType::Bool:
            case ValueType::Text:
                return MatchedValue(raw);
            case ValueType::Int32: {
                // A minimum is present only when the table used at_least.
                auto v = arg.minimum ? parse_int32_at_least(raw, *arg.minimum) : parse_int32(raw);
                if (!v) return invalid(v.error());
                return MatchedValue(*v);
            }
            case ValueType::Price: {
                auto v = parse_price(raw);
                if (!v) return invalid(v.error());
                return MatchedValue(*v);
            }
        }
        return MatchedValue(raw);
    }

    tl::expected<Matches, ParseError> descend() {
        // The path grows by one name per level, e.g. {program} becomes {program, "instance"}, and
        // it feeds the usage and help texts.
        Path sub_path = path_;
        sub_path.push_back(chosen_->name);
        Words rest = words_.subspan(i_ + 1);
        // The words after the help command are not matched as arguments; they only choose the
        // command whose help is shown.
        if (chosen_->is_help_command) return tl::unexpected(help_for(rest));
        // A failure in the subcommand is returned unchanged, and this command's own checks do not
        // run.
        ZELK_TRY_ASSIGN(auto sub, CommandMatcher(*chosen_, std::move(sub_path), rest).run());
        matches_.subcommand_name = chosen_->name;
        matches_.subcommand = std::make_unique<Matches>(std::move(sub));
        // This command's checks run only after its subcommand has matched, and its required
        // arguments must appear before the subcommand name, because later words go to the
        // subcommand.
        return finish();
    }

    // `help [COMMAND]...`: the help of the named command below this one.
    ParseError help_for(Words names) const {
        // Walks down from this command, so "help instance list" seen at the root ends with the
        // path {program, "instance", "list"}.
        const CommandDef* current = &command_;
        Path path = path_;
        for (const auto& name : names) {
            const CommandDef* next = current->find_subcommand(name);
            if (next == nullptr) {
                return usage_error(*current, path,
                                   with_tip("unrecognized subcommand '" + name + "'", "subcommand",
                                            closest_match(name, subcommand_names(*current))));
            }
            current = next;
            path.push_back(name);
        }
        return help_display(*current, path);
    }

    tl::expected<Matches, ParseError> finish() {
        if (command_.subcommand_required && matches_.subcommand == nullptr) {
            // A group named on its own answers with its help, as an error.
            if (words_.empty()) {
                return tl::unexpected(ParseError{ParseError::Kind::Usage, render_help(command_, path_)});
            }
            return tl::unexpected(error("'" + quorvan::support::join(path_, " ") +
                                        "' requires a subcommand but one was not provided\n"
                                        "  [subcommands: " +
                                        quorvan::support::join(subcommand_names(command_), ", ") + "]"));
        }
        // Conflicts are reported before missing required arguments, and both before defaults are
        // filled in; a required argument that has a default still has to be given.
        if (auto conflict = first_conflict()) return tl::unexpected(std::move(*conflict));
        std::string missing;
        for (const auto& arg : command_.args) {
            if (arg.required && !matches_.values.contains(arg.id)) {
                missing += "\n  " + arg_display(arg);
            }
        }
        if (!missing.empty()) {
            return tl::unexpected(error("the following required arguments were not provided:" + missing));
        }
        for (const auto& arg : command_.args) {
            if (matches_.values.contains(arg.id)) continue;
            if (arg.kind == ArgKind::Flag) {
                matches_.values[arg.id].emplace_back(false);
            } else if (arg.default_value) {
                // A default text is converted as if it had been typed, so a bad default shows up
                // as a usage error when finish runs.
                ZELK_TRY_ASSIGN(auto value, convert(arg, *arg.default_value));
                matches_.values[arg.id].push_back(std::move(value));
            }
        }
        return std::move(matches_);
    }

    // The first argument on the line that was given with one it conflicts
    // with, named with the first such partner on the line.
    std::optional<ParseError> first_conflict() const {
        auto listed = [](const ArgDef& arg, const ArgDef& other) {
            return std::find(arg.conflicts_with.begin(), arg.conflicts_with.end(), other.id) !=
                   arg.conflicts_with.end();
        };
        // Checking a listing in either direction makes conflicts symmetric; the outer loop over
        // given_ names the argument that came earlier on the line first.
        for (const ArgDef* arg : given_) {
            for (const ArgDef* other : given_) {
                if (other != arg && (listed(*arg, *other) || listed(*other, *arg))) {
                    return error("the argument '" + arg_display(*arg) + "' cannot be used with '" +
                                 arg_display(*other) + "'");
                }
            }
        }
        return std::nullopt;
    }

    const CommandDef& command_;
    Path path_;
    Words words_;
    std::vector<const ArgDef*> positionals_;
    Matches matches_;
    // Arguments in the order of their first value on the line.
    std::vector<const ArgDef*> given_;
    // The index of the word being read, shared between run and take_following_value.
    std::size_t i_ = 0;
    std::size_t pos_index_ = 0;
    // Once set, this argument takes every remaining word.
    const ArgDef* trailing_ = nullptr;
    // Set by take_plain; run hands control to descend as soon as it is non-null.
    const CommandDef* chosen_ = nullptr;
    bool escaped_ = false;
};

}  // namespace

ParseError usage_error(const CommandDef& command, const std::vector<std::string>& path, const std::string& body) {
    return ParseError{ParseError::Kind::Usage, "error: " + body + "\n\nUsage: " + render_usage(command, path) +
                                                   "\n\nFor more information, try '--help'.\n"};
}

tl::expected<Matches, ParseError> match_command_line(const CommandDef& root, const std::string& program,
                                                     const std::vector<std::string>& words) {
    // Only our own command names and the help request are matched at the
    // root; everything else is handed on whole, untouched and unparsed.
    if (!words.empty()) {
        const std::string& first = words.front();
        // At the root, only a subcommand name, "-h" or "--help" starts normal matching; any other
        // first word, an option included, sends the whole line through.
        const bool ours = root.find_subcommand(first) != nullptr || first == "-h" || first == "--help";
        if (!ours) {
            Matches matches;
            // The words go to the id of the root's first positional, with no conversion or checks.
            auto& args = matches.values[root.positionals().front()->id];
            for (const auto& word : words) args.emplace_back(word);
            return matches;
        }
    }
    // The program name is the first path element and appears in every usage line.
    return CommandMatcher(root, Path{program}, Words(words)).run();
}

}  // namespace zelk::command_line
