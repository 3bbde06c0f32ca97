#include "output/natural_order.hpp"

#include <cstddef>

#include <unicode/uchar.h>

#include "support/utf8.hpp"

namespace zelk::output {

namespace {

// One side of the walk: the current character, or the end of the text.
class Cursor {
  public:
    explicit Cursor(std::string_view text) noexcept : text_(text) { advance(); }

    void advance() noexcept {
        if (pos_ >= text_.size()) {
            at_end_ = true;
            return;
        }
        current_ = quorvan::support::next_character_code(text_, pos_);
    }

    void skip_white_space() noexcept {
        while (!at_end_ && is_white_space(current_)) advance();
    }

    bool at_end() const noexcept { return at_end_; }
    char32_t current() const noexcept { return current_; }
    bool on_digit() const noexcept { return !at_end_ && current_ >= U'0' && current_ <= U'9'; }

  private:
    static bool is_white_space(char32_t c) noexcept {
        if (c < 0x80) return c == U' ' || (c >= 0x09 && c <= 0x0D);
        return c <= 0x10FFFF && u_isUWhiteSpace(static_cast<UChar32>(c));
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    char32_t current_ = 0;
    bool at_end_ = false;
};

void advance_both(Cursor& left, Cursor& right) noexcept {
    left.advance();
    right.advance();
}

// Runs where either starts with 0: aligned on the left, like fractions.
// Leaves both cursors on the characters after the runs when they are equal.
std::strong_ordering compare_zero_led_runs(Cursor& left, Cursor& right) noexcept {
    for (;;) {
        if (left.current() != right.current()) return left.current() <=> right.current();
        advance_both(left, right);
        const bool left_digit = left.on_digit();
        const bool right_digit = right.on_digit();
        if (left_digit && right_digit) continue;
        if (left_digit) return std::strong_ordering::greater;
        if (right_digit) return std::strong_ordering::less;
        return std::strong_ordering::equal;
    }
}

// Runs that both start with 1-9: aligned on the right, like whole numbers;
// the longer run is greater, else the first differing digit decides.
std::strong_ordering compare_numeric_runs(Cursor& left, Cursor& right) noexcept {
    auto pending = left.current() <=> right.current();
    for (;;) {
        advance_both(left, right);
        const bool left_digit = left.on_digit();
        const bool right_digit = right.on_digit();
        if (left_digit && right_digit) {
            if (pending == std::strong_ordering::equal) pending = left.current() <=> right.current();
            continue;
        }
        if (left_digit) return std::strong_ordering::greater;
        if (right_digit) return std::strong_ordering::less;
        return pending;
    }
}

}  // namespace

std::strong_ordering compare_natural(std::string_view left_text, std::string_view right_text) noexcept {
    // Rows that view one shared text (a type offered in many regions)
    // compare it with itself: equal, without walking a long name each time.
    if (left_text.data() == right_text.data() && left_text.size() == right_text.size())
        return std::strong_ordering::equal;
    Cursor left(left_text);
    Cursor right(right_text);
    for (;;) {
        left.skip_white_space();
        right.skip_white_space();
        if (left.at_end() || right.at_end()) {
            if (left.at_end() && right.at_end()) return std::strong_ordering::equal;
            return left.at_end() ? std::strong_ordering::less : std::strong_ordering::greater;
        }
        if (left.on_digit() && right.on_digit()) {
            const bool zero_led = left.current() == U'0' || right.current() == U'0';
            const auto runs = zero_led ? compare_zero_led_runs(left, right) : compare_numeric_runs(left, right);
            if (runs != std::strong_ordering::equal) return runs;
            // The characters after the runs are already current: compare them next.
            continue;
        }
        if (left.current() != right.current()) return left.current() <=> right.current();
        advance_both(left, right);
    }
}

}  // namespace zelk::output
