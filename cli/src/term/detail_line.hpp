#pragma once
// One line of a detail block (`k8s info`, `instance info`): zelk's label,
// then the cells that follow it, then a line end. Every cell is outside
// text unless made with `Cell::own`, so a field the platform sent is shown
// through `visible` without being asked.

#include <initializer_list>
#include <span>
#include <string_view>

#include "term/cell.hpp"
#include "util/text_writer.hpp"

namespace zelk::term {

void write_line(util::TextWriter& out, std::string_view label, std::span<const Cell> cells);
void write_line(util::TextWriter& out, std::string_view label, std::initializer_list<Cell> cells);

}  // namespace zelk::term
