#pragma once
// The rounded table: a header row, a rule under it and the data rows, each
// cell padded with one space on either side and aligned left. Columns are as
// wide as their widest cell in display columns, escape sequences not counted.
//
// A table is measured first and then written line by line, rule lines
// included, so its text is never held: with one wide cell every row is
// padded to its width, and the text can be many times what its cells hold.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "term/cell.hpp"
#include "util/text_writer.hpp"

namespace zelk::term {

class Table {
  public:
    // The header row (zelk's own texts), measured.
    explicit Table(std::span<const std::string_view> headers);

    // Widens the columns to hold a data row. Every row is measured before the
    // head is written; a row with fewer cells than the widest row is filled
    // with empty cells. The texts the cells view stay where they are, as
    // they are, until the table is written: a long text is measured once
    // however many rows show it, remembered by where it lies.
    void measure(std::span<const Cell> cells);

    // Each line ends with "\n": the rule above the header, the header and
    // the rule under it; one data row; the rule under the last row. A row
    // with a cell wider than its column (one that was not measured) is a
    // fault of the caller: std::logic_error, and nothing of the row written.
    void write_head(util::TextWriter& out) const;
    void write_row(util::TextWriter& out, std::span<const Cell> cells) const;
    void write_foot(util::TextWriter& out) const;

  private:
    struct Place {
        const char* data;
        std::size_t size;
        bool own;
        bool operator==(const Place&) const = default;
    };
    struct PlaceHash {
        std::size_t operator()(const Place& place) const noexcept;
    };

    std::size_t cell_width(const Cell& cell) const;
    std::vector<std::size_t> row_widths(std::span<const Cell> cells) const;
    // One line: each column's cell as shown (`used` its width) padded to
    // the column's width; columns past the cells stay blank.
    void add_row(util::BlockWriter& out, std::span<const Cell> cells, std::span<const std::size_t> used) const;

    std::vector<std::string> headers_;
    std::vector<std::size_t> widths_;
    // The widths of the long texts measured so far, by where they lie.
    mutable std::unordered_map<Place, std::size_t, PlaceHash> long_widths_;
};

}  // namespace zelk::term
