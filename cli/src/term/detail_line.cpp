/*
 * Writes one detail line: the label as given, each cell through write_cell, then a newline. The
 * initializer-list form views its cells as a span and forwards them.
 */
#include "term/detail_line.hpp"

namespace zelk::term {

void write_line(util::TextWriter& out, std::string_view label, std::span<const Cell> cells) {
    out.write(label);
    for (const auto& cell : cells) write_cell(out, cell);
    out.write("\n");
}

void write_line(util::TextWriter& out, std::string_view label, std::initializer_list<Cell> cells) {
    write_line(out, label, std::span<const Cell>(cells.begin(), cells.size()));
}

}  // namespace zelk::term
