#pragma once
// A list of rows of one row type as the rounded table: the row type's
// headers, then each row's cells. The rows are measured, then written one
// at a time. A row type names its columns (`headers`); a row's `cells()`
// gives its term::Cells in column order, one for each header: views of the
// decoded models' texts (outside text, shown through term::visible) and of
// zelk's own texts the row holds (`term::Cell::own`). The rows, and the
// models they view, stay as they are until the table is written.

#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "term/table.hpp"
#include "util/text_writer.hpp"

namespace zelk::output {

// The table, each line ending with "\n".
template <class Row>
void write_rows(util::TextWriter& out, const std::vector<Row>& rows) {
    static_assert(std::tuple_size_v<decltype(std::declval<const Row&>().cells())> == Row::headers.size(),
                  "a row gives one cell for each header");
    term::Table table(Row::headers);
    for (const auto& row : rows) table.measure(row.cells());
    table.write_head(out);
    for (const auto& row : rows) table.write_row(out, row.cells());
    table.write_foot(out);
}

}  // namespace zelk::output
