/*
 * Redraws a block of lines in place. draw climbs back over the rows it counted last time, clears
 * downward, writes the new lines and counts the rows each wraps onto at the current width. finish
 * draws a final line and resets the count, so a later draw starts fresh.
 */
#include "term/screen.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "support/expected.hpp"
#include "support/join.hpp"
#include "term/terminal.hpp"
#include "term/text_width.hpp"

namespace zelk::term {

std::size_t rows_for_width(std::size_t width, std::size_t columns) {
    if (width == 0 || columns == 0) return 1;
    // This is ceiling division: 81 columns on an 80-column terminal take 2 rows, and an empty line
    // still takes 1.
    return (width + columns - 1) / columns;
}

std::string single_line(std::string text) {
    for (auto& c : text) {
        if (c == '\n' || c == '\r' || c == '\t' || c == '\v' || c == '\f') c = ' ';
    }
    return text;
}

std::size_t tallest_item_rows(const std::vector<std::string>& items, std::size_t marker_width, std::size_t columns) {
    std::size_t tallest = 1;
    for (const auto& item : items) {
        tallest = std::max(tallest, rows_for_width(marker_width + display_width(single_line(item)), columns));
    }
    return tallest;
}

Result<void> Screen::draw(const std::vector<std::string>& lines) {
    std::string out;
    if (rows_ > 0) {
        // Returns to column 0, moves up rows_ - 1 rows to the block's first row, then ESC[J clears
        // to the end of the screen.
        out += '\r';
        if (rows_ > 1) out += fmt::format("\x1b[{}A", rows_ - 1);
        out += "\x1b[J";
    }
    const std::size_t columns = terminal_columns(fd_);
    out += quorvan::support::join(lines, "\n");
    std::size_t rows = 0;
    for (const auto& line : lines) rows += rows_for_width(display_width(line), columns);
    rows_ = rows;
    return write_all(fd_, out);
}

Result<void> Screen::finish(const std::string& line) {
    ZELK_TRY(draw({line}));
    rows_ = 0;
    return write_all(fd_, "\n");
}

}  // namespace zelk::term
