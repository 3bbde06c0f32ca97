#pragma once
// The entries of a table of commands (zelk's own table is command_table.cpp).
// Each command is declared once, with its path, its about text, its arguments
// bound to the fields of its record and its run function; the matcher, the
// help and usage texts, the filling of the record and the routing all read it.
//
//     command("instance list", "List instances/bids", &run_instance_list,
//             {flag("all", &List::all, "Show all bids (default: active only)"),
//              choice("state", &List::state, 's', "Filter by status", state_choices)});
//
// An argument names its record field by member pointer, so a field that does
// not exist, or belongs to another record, does not compile. The value type
// follows from the field: bool is a flag; a string, a 32-bit integer or a
// price (double) is an option or a positional; a vector of strings is a
// trailing positional. An option with a fixed set of values takes them as
// data, (text, value) pairs declared beside its command, so this machinery
// knows no command's values. Long name and value name follow from the id:
// `max_price_per_hour` is `--max-price-per-hour <MAX_PRICE_PER_HOUR>`.

#include <any>
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "command_line/definition.hpp"

namespace zelk::command_line {

// One argument of the command whose record is R.
template <class R>
struct Arg {
    ArgDef def;
};

struct CommandEntry {
    std::string path;  // words from the root, e.g. "instance list"
    std::string about;
    std::vector<ArgDef> args;  // in the order help lists them
    std::function<std::any()> new_record;
    RunRecord run;  // empty for a group, which only holds other commands
};

// The program itself: its name in usage texts when the command line names
// none, its about text, and the help of the words it passes on whole when the
// first word is none of its commands.
struct RootEntry {
    std::string name;
    std::string about;
    std::string pass_through_help;
};

struct CommandTable {
    RootEntry root;
    // In the order help lists them; a group comes before its members.
    std::vector<CommandEntry> commands;

    // Walking a table walks its commands.
    auto begin() const { return commands.begin(); }
    auto end() const { return commands.end(); }
};

namespace table_detail {

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <class T>
using Plain = typename std::conditional_t<IsOptional<T>::value, T, std::optional<T>>::value_type;

template <class T>
constexpr ValueType value_type_of() {
    using P = Plain<T>;
    if constexpr (std::is_same_v<P, std::string>) {
        return ValueType::Text;
    } else if constexpr (std::is_same_v<P, std::int32_t>) {
        return ValueType::Int32;
    } else if constexpr (std::is_same_v<P, double>) {
        return ValueType::Price;
    } else {
        static_assert(std::is_same_v<P, bool>, "no value type reads into this field");
        return ValueType::Bool;
    }
}

std::string long_from_id(const std::string& id);
std::string value_name_from_id(const std::string& id);

inline ArgDef named(std::string id, ArgKind kind, std::string help) {
    ArgDef a;
    a.kind = kind;
    if (kind != ArgKind::Positional) a.long_name = long_from_id(id);
    if (kind != ArgKind::Flag) a.value_name = value_name_from_id(id);
    a.id = std::move(id);
    a.help = std::move(help);
    return a;
}

// The value of a field that holds one, or of an optional one if present, as
// `convert` gives it.
template <class T, class Convert>
std::vector<MatchedValue> loaded(const T& value, const Convert& convert) {
    if constexpr (IsOptional<T>::value) {
        if (!value) return {};
        return convert(*value);
    } else {
        return convert(value);
    }
}

template <class R, class T>
ArgDef bound(std::string id, ArgKind kind, T R::*field, std::string help) {
    ArgDef a = named(std::move(id), kind, std::move(help));
    if constexpr (std::is_same_v<T, std::vector<std::string>>) {
        a.value_type = ValueType::Text;
        a.store = [field](std::any& record, const std::vector<MatchedValue>& values) {
            auto& words = std::any_cast<R&>(record).*field;
            for (const auto& v : values) words.push_back(std::get<std::string>(v));
        };
        a.load = [field](const std::any& record) {
            const auto& words = std::any_cast<const R&>(record).*field;
            return std::vector<MatchedValue>(words.begin(), words.end());
        };
    } else {
        a.value_type = value_type_of<T>();
        a.store = [field](std::any& record, const std::vector<MatchedValue>& values) {
            if (values.empty()) return;
            std::any_cast<R&>(record).*field = std::get<Plain<T>>(values.front());
        };
        a.load = [field](const std::any& record) {
            return loaded(std::any_cast<const R&>(record).*field,
                          [](const Plain<T>& value) { return std::vector<MatchedValue>{value}; });
        };
    }
    return a;
}

}  // namespace table_detail

template <class R>
Arg<R> flag(std::string id, bool R::*field, std::optional<char> short_name, std::string help) {
    Arg<R> a{table_detail::bound(std::move(id), ArgKind::Flag, field, std::move(help))};
    a.def.short_name = short_name;
    return a;
}

template <class R>
Arg<R> flag(std::string id, bool R::*field, std::string help) {
    return flag(std::move(id), field, std::nullopt, std::move(help));
}

template <class R, class T>
Arg<R> option(std::string id, T R::*field, std::optional<char> short_name, std::string help) {
    static_assert(!std::is_same_v<T, bool>, "a bool field is a flag");
    Arg<R> a{table_detail::bound(std::move(id), ArgKind::Option, field, std::move(help))};
    a.def.short_name = short_name;
    return a;
}

// An option whose value is one of a fixed list of texts. `choices` holds
// (text, value) pairs, in the order they are matched and listed; the parser
// sees only the texts, and the binding stores the value paired with the one
// given.
template <class R, class T, class Choices>
Arg<R> choice(std::string id, T R::*field, std::optional<char> short_name, std::string help, const Choices& choices) {
    using Value = table_detail::Plain<T>;
    std::vector<std::pair<std::string, Value>> pairs;
    for (const auto& [text, value] : choices) pairs.emplace_back(std::string(text), value);
    Arg<R> a{table_detail::named(std::move(id), ArgKind::Option, std::move(help))};
    a.def.short_name = short_name;
    a.def.value_type = ValueType::Text;
    for (const auto& pair : pairs) a.def.choices.push_back(pair.first);
    a.def.load = [field, pairs](const std::any& record) {
        return table_detail::loaded(std::any_cast<const R&>(record).*field, [&pairs](const Value& held) {
            for (const auto& [choice_text, value] : pairs) {
                if (value == held) return std::vector<MatchedValue>{choice_text};
            }
            return std::vector<MatchedValue>{};
        });
    };
    a.def.store = [field, pairs = std::move(pairs)](std::any& record, const std::vector<MatchedValue>& values) {
        if (values.empty()) return;
        const auto& text = std::get<std::string>(values.front());
        // The matcher passes only texts of the list; the first equal one wins there too.
        for (const auto& [choice_text, value] : pairs) {
            if (choice_text == text) {
                std::any_cast<R&>(record).*field = value;
                return;
            }
        }
    };
    return a;
}

template <class R, class T>
Arg<R> positional(std::string id, std::optional<T> R::*field, std::string help) {
    return Arg<R>{table_detail::bound(std::move(id), ArgKind::Positional, field, std::move(help))};
}

// A last positional that swallows the rest of the line, hyphen words included.
template <class R>
Arg<R> trailing(std::string id, std::vector<std::string> R::*field, std::string help) {
    Arg<R> a{table_detail::bound(std::move(id), ArgKind::Positional, field, std::move(help))};
    a.def.multiple = true;
    a.def.trailing = true;
    a.def.allow_hyphen_values = true;
    return a;
}

template <class R>
Arg<R> required(Arg<R> a) {
    a.def.required = true;
    return a;
}

// A 32-bit integer below `minimum` is refused while the line is matched.
template <class R>
Arg<R> at_least(Arg<R> a, std::int32_t minimum) {
    a.def.minimum = minimum;
    return a;
}

// Giving this argument together with any of `ids` (arguments of the same
// command) is a usage error, whichever comes first on the line.
template <class R>
Arg<R> conflicts_with(Arg<R> a, std::vector<std::string> ids) {
    a.def.conflicts_with = std::move(ids);
    return a;
}

// `value` is raw text, converted as a given value would be.
template <class R>
Arg<R> with_default(Arg<R> a, std::string value) {
    a.def.default_value = std::move(value);
    return a;
}

template <class R>
CommandEntry command(std::string path, std::string about, Result<void> (*run)(context::Context&, const R&),
                     std::vector<Arg<std::type_identity_t<R>>> args) {
    CommandEntry entry;
    entry.path = std::move(path);
    entry.about = std::move(about);
    for (auto& a : args) entry.args.push_back(std::move(a.def));
    entry.new_record = [] { return std::any(R{}); };
    entry.run = [run](context::Context& ctx, const std::any& record) {
        return run(ctx, std::any_cast<const R&>(record));
    };
    return entry;
}

inline CommandEntry group(std::string path, std::string about) {
    CommandEntry entry;
    entry.path = std::move(path);
    entry.about = std::move(about);
    return entry;
}

// The table's root with its commands below it, each group ending in
// its automatic `help`. Throws std::logic_error for a table whose command
// names a group declared nowhere before it, whose argument conflicts with an
// id its command does not have, or that sets a minimum on an argument that
// is not a 32-bit integer.
CommandDef build_cli_command(const CommandTable& table);

}  // namespace zelk::command_line
