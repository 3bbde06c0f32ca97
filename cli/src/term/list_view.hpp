#pragma once
// The movable cursor and scrolling window shared by the two pickers.

#include <cstddef>

#include "term/keys.hpp"

namespace zelk::term {

class ListView {
  public:
    // `page` is how many items fit on screen at once (at least one).
    ListView(std::size_t count, std::size_t cursor, std::size_t page);

    // Moves the cursor for Up/Down (also k/j) and Home/End, wrapping at the
    // ends; returns whether the key was a movement.
    bool move(const KeyPress& key);

    std::size_t cursor() const { return cursor_; }
    std::size_t first_visible() const { return offset_; }
    std::size_t end_visible() const;

  private:
    void scroll_to_cursor();

    std::size_t count_;
    std::size_t cursor_;
    std::size_t page_;
    std::size_t offset_ = 0;
};

// How many items a picker shows at once on a terminal of `rows` rows,
// leaving room for the prompt line, when an item takes up to `item_rows`
// rows: a drawing taller than the screen could not be climbed back over and
// cleared.
std::size_t picker_page_size(std::size_t rows, std::size_t count, std::size_t item_rows = 1);

}  // namespace zelk::term
