#pragma once
// The rounded table: a header row, a rule under it and the data rows, each
// cell padded with one space on either side and aligned left. Columns are as
// wide as their widest cell in display columns, escape sequences not counted.

#include <string>
#include <vector>

namespace zelk::term {

// The table text, lines joined with "\n" and no final newline. A row with
// fewer cells than the widest row is filled with empty cells.
std::string render_table(const std::vector<std::string>& headers, const std::vector<std::vector<std::string>>& rows);

}  // namespace zelk::term
