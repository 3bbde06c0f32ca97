#pragma once
// The rounded table: a header row, a rule under it and the data rows, each
// cell padded with one space on either side and aligned left. Columns are as
// wide as their widest cell in display columns, escape sequences not counted.
//
// A table is measured first and then written line by line, rule lines
// included, so its text is never held: with one wide cell every row is
// padded to its width, and the text can be many times what its cells hold.
// The cells of the columns that hold outside text are kept as received and
// shown through `visible` as they are measured and written.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "util/text_writer.hpp"

namespace zelk::term {

class Table {
  public:
    // The header row, measured. `outside` marks the columns whose cells are
    // outside text (none when empty); zelk's own texts, colour codes
    // included, are shown as they are.
    explicit Table(std::span<const std::string_view> headers, std::span<const bool> outside = {});

    // Widens the columns to hold a data row. Every row is measured before the
    // head is written; a row with fewer cells than the widest row is filled
    // with empty cells.
    void measure(std::span<const std::string_view> cells);

    // Each line ends with "\n": the rule above the header, the header and
    // the rule under it; one data row; the rule under the last row.
    void write_head(util::TextWriter& out) const;
    void write_row(util::TextWriter& out, std::span<const std::string_view> cells) const;
    void write_foot(util::TextWriter& out) const;

  private:
    bool is_outside(std::size_t column) const { return column < outside_.size() && outside_[column]; }
    std::size_t cell_width(std::size_t column, std::string_view cell) const;
    void add_row(util::BlockWriter& out, std::span<const std::string_view> cells, bool header) const;

    std::vector<std::string> headers_;
    std::vector<bool> outside_;
    std::vector<std::size_t> widths_;
};

// The whole table text, lines joined with "\n" and no final newline: for a
// table of texts already shown (no outside columns) wanted as one text.
std::string render_table(const std::vector<std::string>& headers, const std::vector<std::vector<std::string>>& rows);

}  // namespace zelk::term
