/*
 * Keeps a cursor over count items and a window of page items that slides just far enough to keep
 * the cursor visible.
 */
#include "term/list_view.hpp"

#include <algorithm>

namespace zelk::term {

ListView::ListView(std::size_t count, std::size_t cursor, std::size_t page)
    : count_(count), cursor_(cursor < count ? cursor : 0), page_(std::max<std::size_t>(page, 1)) {
    scroll_to_cursor();
}

bool ListView::move(const KeyPress& key) {
    // With no items, count_ - 1 below has no valid position, so every key is ignored.
    if (count_ == 0) return false;
    const bool up = key.key == Key::Up || (key.key == Key::Character && key.character == 'k');
    const bool down = key.key == Key::Down || (key.key == Key::Character && key.character == 'j');
    if (up) {
        cursor_ = cursor_ == 0 ? count_ - 1 : cursor_ - 1;
    } else if (down) {
        cursor_ = cursor_ + 1 == count_ ? 0 : cursor_ + 1;
    } else if (key.key == Key::Home) {
        cursor_ = 0;
    } else if (key.key == Key::End) {
        cursor_ = count_ - 1;
    } else {
        return false;
    }
    scroll_to_cursor();
    return true;
}

std::size_t ListView::end_visible() const { return std::min(count_, offset_ + page_); }

void ListView::scroll_to_cursor() {
    if (cursor_ < offset_) offset_ = cursor_;
    // For example, with page 5, offset 0 and the cursor moved to 7, offset becomes 3 and items 3
    // to 7 show.
    if (cursor_ >= offset_ + page_) offset_ = cursor_ + 1 - page_;
}

std::size_t picker_page_size(std::size_t rows, std::size_t count, std::size_t item_rows) {
    // Two rows are kept back, then whole items fit. For example, 24 rows and 3-row items give 22 /
    // 3 = 7, capped by count and kept at least 1.
    const std::size_t room = (rows > 2 ? rows - 2 : 1) / std::max<std::size_t>(item_rows, 1);
    return std::max<std::size_t>(1, std::min(count, room));
}

}  // namespace zelk::term
