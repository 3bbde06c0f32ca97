#pragma once
// A list of rows of one row type as the rounded table: the row type's
// headers, then each row's cells. The rows are measured, then written one
// at a time. A row type names its columns (`headers`) and the ones that
// hold outside text as received (`outside_text`, shown through
// term::visible as the table writes them); a row's `cells()` gives its texts
// in column order: views of what the row holds, or strings made for the
// pass (one row at a time).

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "term/table.hpp"
#include "util/text_writer.hpp"

namespace zelk::output {

// The table, each line ending with "\n".
template <class Row>
void write_rows(util::TextWriter& out, const std::vector<Row>& rows) {
    const auto views = [](const auto& cells) { return std::vector<std::string_view>(cells.begin(), cells.end()); };
    term::Table table(Row::headers, Row::outside_text);
    for (const auto& row : rows) {
        const auto& cells = row.cells();
        table.measure(views(cells));
    }
    table.write_head(out);
    for (const auto& row : rows) {
        const auto& cells = row.cells();
        table.write_row(out, views(cells));
    }
    table.write_foot(out);
}

// The table text without a final newline, for a table wanted as one text.
template <class Row>
std::string render_rows(const std::vector<Row>& rows) {
    util::StringWriter out;
    write_rows(out, rows);
    std::string text = std::move(out.text());
    text.pop_back();
    return text;
}

}  // namespace zelk::output
