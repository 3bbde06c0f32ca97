#pragma once
// A command's record as text, field by field, under the ids its command
// gives them in a table:
//
//     bid_name="b1" node=- show=false no_wait=false command=["ls" "-la"]
//
// It reads each field through the argument bound to it (`ArgDef::load`), so
// every field a command line can fill is shown, for every record the table
// holds, and no list of a record's fields is kept here. A failed comparison
// of two records prints both, and the field that differs shows. An absent
// value is "-", a fixed choice its text, a price as exactly as it is held.

#include <any>
#include <string>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "command_line/table_entries.hpp"
#include "support/join.hpp"

namespace zelk_test {

inline std::string matched_value_text(const zelk::command_line::MatchedValue& value) {
    return std::visit(
        [](const auto& v) -> std::string {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, std::string>) {
                return "\"" + v + "\"";
            } else {
                return fmt::format("{}", v);
            }
        },
        value);
}

inline std::string record_text(const zelk::command_line::CommandTable& table, const std::any& record) {
    for (const auto& entry : table) {
        if (!entry.new_record || entry.new_record().type() != record.type()) continue;
        std::vector<std::string> fields;
        for (const auto& arg : entry.args) {
            const auto values = arg.load(record);
            std::vector<std::string> words;
            for (const auto& value : values) words.push_back(matched_value_text(value));
            std::string shown = quorvan::support::join(words, " ");
            if (arg.multiple) {
                shown = "[" + shown + "]";
            } else if (values.empty()) {
                shown = "-";
            }
            fields.push_back(arg.id + "=" + shown);
        }
        return quorvan::support::join(fields, " ");
    }
    return "(a record that no command of the table takes)";
}

template <class Record>
std::string record_text(const zelk::command_line::CommandTable& table, const Record& record) {
    return record_text(table, std::any(record));
}

}  // namespace zelk_test
