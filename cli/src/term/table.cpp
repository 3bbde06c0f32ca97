/*
 * Builds a rounded table in two passes: measure widens each column from its header's width to its
 * widest cell, and the write calls then emit the head, one data row at a time and the foot, each
 * through a BlockWriter that is flushed before the call returns. Cell widths come from
 * display_width for own cells and from visible_width otherwise. Texts of 1024 bytes or more keep
 * their measured width in long_widths_, keyed by address, length and ownership, so later rows
 * showing the same text skip the measurement.
 */
#include "term/table.hpp"

#include <algorithm>
#include <functional>
#include <stdexcept>

#include "term/outside_text.hpp"
#include "term/text_width.hpp"

namespace zelk::term {
namespace {

// Texts at least this long are measured once per table and remembered;
// shorter ones cost less to measure again than to look up.
constexpr std::size_t remembered_length = 1024;

// Each column gets its width plus two dashes, one for each padding space. For example, widths {3,
// 5} give "╭─────┬───────╮".
void add_rule(util::BlockWriter& out, const std::vector<std::size_t>& widths, std::string_view left,
              std::string_view joint, std::string_view right) {
    out.write(left);
    for (std::size_t col = 0; col < widths.size(); ++col) {
        if (col > 0) out.write(joint);
        out.repeat("─", widths[col] + 2);
    }
    out.write(right);
    out.write("\n");
}

std::size_t measured_width(const Cell& cell) {
    return cell.is_own() ? display_width(cell.text()) : visible_width(cell.text());
}

}  // namespace

// The size is doubled so that the ownership flag can fill the low bit. For example, an own text of
// 3 bytes mixes 7 into the pointer's hash.
std::size_t Table::PlaceHash::operator()(const Place& place) const noexcept {
    return std::hash<const void*>{}(place.data) ^ (place.size * 2 + (place.own ? 1 : 0));
}

Table::Table(std::span<const std::string_view> headers) : headers_(headers.begin(), headers.end()) {
    widths_.reserve(headers.size());
    for (const auto header : headers) widths_.push_back(display_width(header));
}

// Only the text can be cached, because the prefix is measured with display_width on every call. A
// text under 1024 bytes, or one seen at a new address, is measured again.
std::size_t Table::cell_width(const Cell& cell) const {
    const std::size_t prefix_width = display_width(cell.prefix());
    const std::string_view text = cell.text();
    if (text.size() < remembered_length) return prefix_width + measured_width(cell);
    const Place place{text.data(), text.size(), cell.is_own()};
    if (const auto found = long_widths_.find(place); found != long_widths_.end()) return prefix_width + found->second;
    const std::size_t width = measured_width(cell);
    long_widths_.emplace(place, width);
    return prefix_width + width;
}

std::vector<std::size_t> Table::row_widths(std::span<const Cell> cells) const {
    std::vector<std::size_t> widths;
    widths.reserve(cells.size());
    for (const auto& cell : cells) widths.push_back(cell_width(cell));
    return widths;
}

// A longer row grows widths_ with zero-width columns. widths_ never shrinks, so each column keeps
// the largest width seen.
void Table::measure(std::span<const Cell> cells) {
    if (widths_.size() < cells.size()) widths_.resize(cells.size(), 0);
    const auto widths = row_widths(cells);
    for (std::size_t col = 0; col < widths.size(); ++col) widths_[col] = std::max(widths_[col], widths[col]);
}

// The leading space comes before the cell, and the padding adds one trailing space. For example, a
// column 5 wide holding a 3-wide cell becomes " abc" followed by 3 spaces.
void Table::add_row(util::BlockWriter& out, std::span<const Cell> cells, std::span<const std::size_t> used) const {
    out.write("│");
    for (std::size_t col = 0; col < widths_.size(); ++col) {
        out.write(" ");
        std::size_t width = 0;
        if (col < cells.size()) {
            write_cell(out, cells[col]);
            width = used[col];
        }
        out.repeat(" ", widths_[col] - width + 1);
        out.write("│");
    }
    out.write("\n");
}

void Table::write_head(util::TextWriter& out) const {
    util::BlockWriter blocks(out);
    add_rule(blocks, widths_, "╭", "┬", "╮");
    std::vector<Cell> headers;
    headers.reserve(headers_.size());
    for (const auto& header : headers_) headers.push_back(Cell::own(header));
    add_row(blocks, headers, row_widths(headers));
    add_rule(blocks, widths_, "├", "┼", "┤");
    blocks.flush();
}

void Table::write_row(util::TextWriter& out, std::span<const Cell> cells) const {
    // The padding is the column's width less the cell's: a cell wider than
    // its column would make it wrap below zero into a run of spaces without
    // end, so such a row is refused before anything of it is written.
    const auto used = row_widths(cells);
    // Without this check, add_row would index used only up to the column count and silently drop
    // the extra cells.
    if (cells.size() > widths_.size()) throw std::logic_error("table row has more cells than were measured");
    for (std::size_t col = 0; col < used.size(); ++col) {
        if (used[col] > widths_[col]) throw std::logic_error("table cell is wider than its measured column");
    }
    util::BlockWriter blocks(out);
    add_row(blocks, cells, used);
    blocks.flush();
}

void Table::write_foot(util::TextWriter& out) const {
    util::BlockWriter blocks(out);
    add_rule(blocks, widths_, "╰", "┴", "╯");
    blocks.flush();
}

}  // namespace zelk::term
