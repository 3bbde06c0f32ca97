#pragma once
// A block of lines drawn in place: each draw replaces the previous one. The
// rows a line wraps onto are counted, so long items still clear cleanly.

#include <cstddef>
#include <string>
#include <vector>

#include "util/command_error.hpp"

namespace zelk::term {

class Screen {
  public:
    explicit Screen(int fd) : fd_(fd) {}

    // Replaces what this screen drew last with `lines`; the cursor stays at
    // the end of the last line.
    Result<void> draw(const std::vector<std::string>& lines);

    // Replaces the drawing with one line and moves below it.
    Result<void> finish(const std::string& line);

  private:
    int fd_;
    std::size_t rows_ = 0;
};

// Rows a line of this many display columns takes on a terminal this wide.
std::size_t rows_for_width(std::size_t width, std::size_t columns);

// A line safe to draw: line breaks and tabs become spaces, so one item is
// one line.
std::string single_line(std::string text);

// Rows that the tallest of `items` takes when drawn after a marker of
// `marker_width` columns on a terminal this wide.
std::size_t tallest_item_rows(const std::vector<std::string>& items, std::size_t marker_width, std::size_t columns);

}  // namespace zelk::term
