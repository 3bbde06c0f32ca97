/*
 * Turns the process arguments into the typed Cli record. The program name is split off, and the
 * remaining words are matched against a freshly built command tree. A failed match is returned as
 * its ParseError, with the message made valid UTF-8. On success a Reader walks the matches one
 * level at a time: read_commands picks the top-level command, the group readers pick their
 * subcommand, and the per-command readers copy fields by id. The first problem at any level flows
 * up into the root reader, and any problem there becomes a usage error instead of a Cli.
 */
#include "cli/parse_cli.hpp"

#include <optional>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "cli/definition.hpp"
#include "cli/matcher.hpp"
#include "cli/matches.hpp"
#include "cli/value_parsers.hpp"
#include "support/utf8.hpp"

namespace zelk::cli {

namespace {

// Used when there is no first element, or when its file-name part is empty.
constexpr const char* kDefaultProgramName = "zelk";

// The file-name part of the first element names the program in usage texts.
std::string program_name(const std::vector<std::string>& args) {
    if (args.empty()) return kDefaultProgramName;
    const std::string& first = args.front();
    // Example: "/usr/bin/zelk" gives "zelk". "tools/" leaves an empty name and falls back to the
    // default. A name without a slash is used whole.
    const auto slash = first.rfind('/');
    std::string name = slash == std::string::npos ? first : first.substr(slash + 1);
    return name.empty() ? kDefaultProgramName : name;
}

// Reads typed fields out of one level of matches. The first problem is kept
// and later reads give empty values, so a record reads in one straight pass.
class Reader {
  public:
    // Holds a reference, so the matches must outlive the reader.
    explicit Reader(const Matches& matches) : matches_(matches) {}

    template <class T>
    T required(std::string_view id) {
        const auto* values = find(id);
        // A missing or empty entry is recorded as the error unless one is already held. T{}
        // (false, 0 or empty text) is still returned, so the caller's record stays filled in and
        // reading goes on.
        if (values == nullptr || values->empty()) {
            fail("the following required argument was not provided: " + std::string(id));
            return T{};
        }
        return as<T>(values->front(), id);
    }

    template <class T>
    std::optional<T> optional(std::string_view id) {
        const auto* values = find(id);
        // Absence is not an error here; only a present value of the wrong type throws.
        if (values == nullptr || values->empty()) return std::nullopt;
        return as<T>(values->front(), id);
    }

    // Gives every value in matched order, or an empty list when the id is absent; absence never
    // records an error.
    std::vector<std::string> many(std::string_view id) {
        std::vector<std::string> out;
        if (const auto* values = find(id)) {
            for (const auto& v : *values) out.push_back(as<std::string>(v, id));
        }
        return out;
    }

    // Only the first message is kept, so the error reported is the earliest one in reading order.
    void fail(std::string message) {
        if (!error_) error_ = std::move(message);
    }

    const std::optional<std::string>& error() const { return error_; }

  private:
    const std::vector<MatchedValue>* find(std::string_view id) const {
        const auto it = matches_.values.find(id);
        return it == matches_.values.end() ? nullptr : &it->second;
    }

    template <class T>
    static T as(const MatchedValue& value, std::string_view id) {
        if (const T* typed = std::get_if<T>(&value)) return *typed;
        // The definition and the record disagree: a fault of ours, not the user's.
        throw std::logic_error("argument '" + std::string(id) + "' was read under a type other than its definition's");
    }

    const Matches& matches_;
    std::optional<std::string> error_;
};

// Both the top-level `ssh` and `instance ssh` are read with this, so both definitions must carry
// these ids under these value types.
SshArgs read_ssh_args(Reader& r) {
    SshArgs a;
    a.bid_name = r.optional<std::string>("bid_name");
    a.node = r.optional<std::int32_t>("node");
    a.show = r.required<bool>("show");
    a.no_wait = r.required<bool>("no_wait");
    a.command = r.many("command");
    return a;
}

// Each record reader reads fields by id in declaration order. The template type must match the
// definition's value type, because a mismatch throws std::logic_error instead of giving a usage
// error.
instance::List read_instance_list(Reader& r) {
    instance::List c;
    c.all = r.required<bool>("all");
    c.state = r.optional<StateFilter>("state");
    c.limit = r.optional<std::int32_t>("limit");
    c.json = r.required<bool>("json");
    return c;
}

instance::Create read_instance_create(Reader& r) {
    instance::Create c;
    c.instance_type = r.required<std::string>("instance_type");
    c.region = r.required<std::string>("region");
    c.name = r.optional<std::string>("name");
    // Read as required, so a create whose matches lack this value reports it as a missing
    // argument.
    c.max_price_per_hour = r.required<double>("max_price_per_hour");
    c.num_instances = r.required<std::int32_t>("num_instances");
    c.project = r.optional<std::string>("project");
    c.k8s = r.optional<std::string>("k8s");
    c.wait = r.required<bool>("wait");
    c.dry_run = r.required<bool>("dry_run");
    c.watch = r.required<bool>("watch");
    c.json = r.required<bool>("json");
    return c;
}

instance::Delete read_instance_delete(Reader& r) {
    instance::Delete c;
    c.bid_name = r.optional<std::string>("bid_name");
    c.yes = r.required<bool>("yes");
    c.all = r.required<bool>("all");
    c.name_pattern = r.optional<std::string>("name_pattern");
    return c;
}

instance::Info read_instance_info(Reader& r) {
    instance::Info c;
    c.bid_name = r.optional<std::string>("bid_name");
    c.json = r.required<bool>("json");
    return c;
}

instance::ListTypes read_instance_list_types(Reader& r) {
    instance::ListTypes c;
    c.region = r.optional<std::string>("region");
    c.verbose = r.required<bool>("verbose");
    c.json = r.required<bool>("json");
    return c;
}

k8s::List read_k8s_list(Reader& r) {
    k8s::List c;
    c.all = r.required<bool>("all");
    c.json = r.required<bool>("json");
    return c;
}

k8s::Info read_k8s_info(Reader& r) {
    k8s::Info c;
    c.cluster = r.optional<std::string>("cluster");
    c.json = r.required<bool>("json");
    return c;
}

k8s::Ssh read_k8s_ssh(Reader& r) {
    k8s::Ssh c;
    c.cluster = r.optional<std::string>("cluster");
    c.show = r.required<bool>("show");
    c.identity = r.optional<std::string>("identity");
    c.command = r.many("command");
    return c;
}

k8s::UpdateKubeconfig read_k8s_update_kubeconfig(Reader& r) {
    k8s::UpdateKubeconfig c;
    c.cluster = r.optional<std::string>("cluster");
    c.identity = r.optional<std::string>("identity");
    c.yes = r.required<bool>("yes");
    c.no_backup = r.required<bool>("no_backup");
    c.skip_validation = r.required<bool>("skip_validation");
    return c;
}

// The chosen subcommand of a group, or the reader's error for its absence.
const Matches* chosen(const Matches& m, Reader& outer) {
    if (m.subcommand == nullptr) {
        outer.fail("a subcommand is required but one was not provided");
        return nullptr;
    }
    return m.subcommand.get();
}

// m is the group's own level: its subcommand_name picks the record reader, and the chosen level
// gets a Reader of its own.
std::optional<InstanceCommands> read_instance_commands(const Matches& m, Reader& outer) {
    const Matches* sub = chosen(m, outer);
    if (sub == nullptr) return std::nullopt;
    Reader r(*sub);
    std::optional<InstanceCommands> out;
    const std::string& name = m.subcommand_name;
    if (name == "list") {
        out = read_instance_list(r);
    } else if (name == "create") {
        out = read_instance_create(r);
    } else if (name == "delete") {
        out = read_instance_delete(r);
    } else if (name == "info") {
        out = read_instance_info(r);
    } else if (name == "list-types") {
        out = read_instance_list_types(r);
    } else if (name == "ssh") {
        out = read_ssh_args(r);
    } else {
        outer.fail("the subcommand '" + name + "' wasn't recognized");
        // Returns before copying r's error, since no record reader ran on r.
        return std::nullopt;
    }
    // The inner reader's first error is passed up. Because fail keeps the first message, an error
    // already in outer wins. The record is still returned, but parse_cli drops it once outer holds
    // an error.
    if (r.error()) outer.fail(*r.error());
    return out;
}

std::optional<K8sCommands> read_k8s_commands(const Matches& m, Reader& outer) {
    const Matches* sub = chosen(m, outer);
    if (sub == nullptr) return std::nullopt;
    Reader r(*sub);
    std::optional<K8sCommands> out;
    const std::string& name = m.subcommand_name;
    if (name == "list") {
        out = read_k8s_list(r);
    } else if (name == "info") {
        out = read_k8s_info(r);
    } else if (name == "ssh") {
        out = read_k8s_ssh(r);
    } else if (name == "update-kubeconfig") {
        out = read_k8s_update_kubeconfig(r);
    } else {
        outer.fail("the subcommand '" + name + "' wasn't recognized");
        return std::nullopt;
    }
    if (r.error()) outer.fail(*r.error());
    return out;
}

std::optional<Commands> read_commands(const Matches& root, Reader& outer) {
    // Only reached after parse_cli has checked that a subcommand was matched, so the dereference
    // has a target.
    const Matches& sub = *root.subcommand;
    const std::string& name = root.subcommand_name;
    if (name == "ssh") {
        Reader r(sub);
        SshArgs args = read_ssh_args(r);
        if (r.error()) outer.fail(*r.error());
        // ssh has no subcommands, so it is read at this level instead of through a group reader.
        return SshCommand{std::move(args)};
    }
    if (name == "instance") {
        auto command = read_instance_commands(sub, outer);
        // An empty group result means outer already holds the reason.
        if (!command) return std::nullopt;
        return InstanceCommand{std::move(*command)};
    }
    if (name == "k8s") {
        auto command = read_k8s_commands(sub, outer);
        if (!command) return std::nullopt;
        return K8sCommand{std::move(*command)};
    }
    outer.fail("the subcommand '" + name + "' wasn't recognized");
    return std::nullopt;
}

}  // namespace

tl::expected<Cli, ParseError> parse_cli(const std::vector<std::string>& args) {
    const std::string program = program_name(args);
    // The words leave out the program name. An empty argument list gives no words and the default
    // program name.
    const std::vector<std::string> words(args.empty() ? args.begin() : args.begin() + 1, args.end());

    auto matches = match_command_line(build_cli_command(), program, words);
    if (!matches) {
        // Messages echo what was typed; keep them valid UTF-8 for whoever
        // prints or decodes them.
        ParseError error = std::move(matches.error());
        error.message = quorvan::support::to_utf8_lossy(error.message);
        return tl::unexpected(std::move(error));
    }

    Reader reader(*matches);
    Cli cli;
    // Without a subcommand, command stays empty and only the root's pass-through words are read.
    if (matches->subcommand != nullptr) cli.command = read_commands(*matches, reader);
    // The root's positional words, or an empty list when none were given.
    cli.args = reader.many("args");
    if (reader.error()) {
        // Formatted against a fresh definition so the text has the usual form.
        return tl::unexpected(usage_error(build_cli_command(), {program}, *reader.error()));
    }
    return cli;
}

}  // namespace zelk::cli
