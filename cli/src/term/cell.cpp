/*
 * Writes a cell: its prefix and own text as they are, outside text escaped through write_visible.
 */
#include "term/cell.hpp"

#include "term/outside_text.hpp"

namespace zelk::term {

void write_cell(util::TextWriter& out, const Cell& cell) {
    out.write(cell.prefix());
    if (cell.is_own()) {
        out.write(cell.text());
    } else {
        write_visible(out, cell.text());
    }
}

}  // namespace zelk::term
