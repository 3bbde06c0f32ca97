#include "term/table.hpp"

#include <algorithm>
#include <utility>

#include "term/outside_text.hpp"
#include "term/text_width.hpp"

namespace zelk::term {
namespace {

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

}  // namespace

Table::Table(std::span<const std::string_view> headers, std::span<const bool> outside)
    : headers_(headers.begin(), headers.end()), outside_(outside.begin(), outside.end()) {
    widths_.resize(headers.size(), 0);
    for (std::size_t col = 0; col < headers.size(); ++col) widths_[col] = display_width(headers[col]);
}

std::size_t Table::cell_width(std::size_t column, std::string_view cell) const {
    return is_outside(column) ? visible_width(cell) : display_width(cell);
}

void Table::measure(std::span<const std::string_view> cells) {
    if (widths_.size() < cells.size()) widths_.resize(cells.size(), 0);
    for (std::size_t col = 0; col < cells.size(); ++col) widths_[col] = std::max(widths_[col], cell_width(col, cells[col]));
}

void Table::add_row(util::BlockWriter& out, std::span<const std::string_view> cells, bool header) const {
    out.write("│");
    for (std::size_t col = 0; col < widths_.size(); ++col) {
        out.write(" ");
        std::size_t used = 0;
        if (col < cells.size()) {
            if (header || !is_outside(col)) {
                out.write(cells[col]);
                used = display_width(cells[col]);
            } else {
                write_visible(out, cells[col]);
                used = visible_width(cells[col]);
            }
        }
        out.repeat(" ", widths_[col] - used + 1);
        out.write("│");
    }
    out.write("\n");
}

void Table::write_head(util::TextWriter& out) const {
    util::BlockWriter blocks(out);
    add_rule(blocks, widths_, "╭", "┬", "╮");
    add_row(blocks, std::vector<std::string_view>(headers_.begin(), headers_.end()), true);
    add_rule(blocks, widths_, "├", "┼", "┤");
    blocks.flush();
}

void Table::write_row(util::TextWriter& out, std::span<const std::string_view> cells) const {
    util::BlockWriter blocks(out);
    add_row(blocks, cells, false);
    blocks.flush();
}

void Table::write_foot(util::TextWriter& out) const {
    util::BlockWriter blocks(out);
    add_rule(blocks, widths_, "╰", "┴", "╯");
    blocks.flush();
}

std::string render_table(const std::vector<std::string>& headers, const std::vector<std::vector<std::string>>& rows) {
    const auto views = [](const std::vector<std::string>& cells) {
        return std::vector<std::string_view>(cells.begin(), cells.end());
    };
    Table table(views(headers));
    for (const auto& row : rows) table.measure(views(row));
    util::StringWriter out;
    table.write_head(out);
    for (const auto& row : rows) table.write_row(out, views(row));
    table.write_foot(out);
    std::string text = std::move(out.text());
    text.pop_back();
    return text;
}

}  // namespace zelk::term
