#pragma once
// Rendering a list of rows of one row type as the rounded table: the row
// type's headers, then each row's cells.

#include <string>
#include <vector>

#include "term/table.hpp"

namespace zelk::output {

// The table text without a final newline; print it with "{}\n".
template <class Row>
std::string render_rows(const std::vector<Row>& rows) {
    std::vector<std::string> headers(Row::headers.begin(), Row::headers.end());
    std::vector<std::vector<std::string>> cells;
    cells.reserve(rows.size());
    for (const auto& row : rows) cells.push_back(row.cells());
    return term::render_table(headers, cells);
}

}  // namespace zelk::output
