#include "term/table.hpp"

#include <algorithm>
#include <string_view>

#include "term/text_width.hpp"

namespace zelk::term {
namespace {

void append_repeated(std::string& out, std::string_view piece, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) out += piece;
}

void append_rule(std::string& out, const std::vector<std::size_t>& widths, std::string_view left,
                 std::string_view joint, std::string_view right) {
    out += left;
    for (std::size_t col = 0; col < widths.size(); ++col) {
        if (col > 0) out += joint;
        append_repeated(out, "─", widths[col] + 2);
    }
    out += right;
}

void append_row(std::string& out, const std::vector<std::string>& cells, const std::vector<std::size_t>& cell_widths,
                const std::vector<std::size_t>& widths) {
    out += "│";
    for (std::size_t col = 0; col < widths.size(); ++col) {
        out += ' ';
        std::size_t used = 0;
        if (col < cells.size()) {
            out += cells[col];
            used = cell_widths[col];
        }
        append_repeated(out, " ", widths[col] - used + 1);
        out += "│";
    }
}

}  // namespace

std::string render_table(const std::vector<std::string>& headers, const std::vector<std::vector<std::string>>& rows) {
    std::size_t columns = headers.size();
    for (const auto& row : rows) columns = std::max(columns, row.size());

    // Measure every cell once; the widths are needed for the padding too.
    auto measure = [](const std::vector<std::string>& cells) {
        std::vector<std::size_t> out;
        out.reserve(cells.size());
        for (const auto& cell : cells) out.push_back(display_width(cell));
        return out;
    };
    const auto header_widths = measure(headers);
    std::vector<std::vector<std::size_t>> row_widths;
    row_widths.reserve(rows.size());
    for (const auto& row : rows) row_widths.push_back(measure(row));

    std::vector<std::size_t> widths(columns, 0);
    for (std::size_t col = 0; col < header_widths.size(); ++col) widths[col] = header_widths[col];
    for (const auto& cells : row_widths) {
        for (std::size_t col = 0; col < cells.size(); ++col) widths[col] = std::max(widths[col], cells[col]);
    }

    std::string out;
    append_rule(out, widths, "╭", "┬", "╮");
    out += '\n';
    append_row(out, headers, header_widths, widths);
    out += '\n';
    append_rule(out, widths, "├", "┼", "┤");
    for (std::size_t r = 0; r < rows.size(); ++r) {
        out += '\n';
        append_row(out, rows[r], row_widths[r], widths);
    }
    out += '\n';
    append_rule(out, widths, "╰", "┴", "╯");
    return out;
}

}  // namespace zelk::term
