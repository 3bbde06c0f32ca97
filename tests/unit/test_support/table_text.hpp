#pragma once
// The whole text of a rounded table, to compare with what a test expects.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "term/table.hpp"
#include "test_support/string_writer.hpp"

namespace zelk_test {

// Lines joined with "\n" and no final newline. The cells are zelk's own
// texts, shown as they are: texts already made visible, or colour codes.
inline std::string render_table(const std::vector<std::string>& headers,
                                const std::vector<std::vector<std::string>>& rows) {
    const std::vector<std::string_view> header_views(headers.begin(), headers.end());
    const auto own_cells = [](const std::vector<std::string>& cells) {
        std::vector<zelk::term::Cell> out;
        out.reserve(cells.size());
        for (const auto& cell : cells) out.push_back(zelk::term::Cell::own(cell));
        return out;
    };
    zelk::term::Table table(header_views);
    for (const auto& row : rows) table.measure(own_cells(row));
    StringWriter out;
    table.write_head(out);
    for (const auto& row : rows) table.write_row(out, own_cells(row));
    table.write_foot(out);
    std::string text = std::move(out.text());
    text.pop_back();
    return text;
}

}  // namespace zelk_test
