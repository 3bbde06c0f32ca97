/*
 * A single-pass JSON scanner over a string view, with one byte offset pos_ that every primitive
 * advances: whitespace, strings, numbers, literal words, array and object steps, and skipping of
 * whole values. Every failure goes through fail_peek, fail_here or fail_pending, which keep only
 * the first error. That error's offset is either at pos_, one past it, or left open until
 * fix_position, and take_error turns it into a line and column. enter_nesting counts container
 * depth, and end_array and end_object undo it when they consume the close. Strings are scanned
 * quickly through a byte table and slowed only for escapes, control bytes and multi-byte
 * sequences, with copies charged against the optional budget.
 */
#include "json/reader.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

#include "support/size_text.hpp"
#include "support/utf8.hpp"

namespace quorvan::json {

namespace {

// Bytes that end the fast scan of a string: the closing quote, a backslash,
// control characters, and (when validating) the start of a multi-byte
// sequence.
constexpr std::array<bool, 256> make_stop_table(bool stop_on_high) {
    std::array<bool, 256> table{};
    // A byte is a stop byte if it is a control byte below 0x20, a quote or a backslash, plus every
    // byte from 0x80 up when stop_on_high is set.
    for (int c = 0; c < 256; ++c) table[c] = c < 0x20 || c == '"' || c == '\\' || (stop_on_high && c >= 0x80);
    return table;
}
// Used when reading strings, so that multi-byte sequences can be checked.
constexpr auto stop_validating = make_stop_table(true);
// Used by skip_string, which does not check the encoding.
constexpr auto stop_skipping = make_stop_table(false);

bool is_digit(int c) noexcept { return c >= '0' && c <= '9'; }

// A non-hex byte gives -1, and the callers use that to report "invalid escape".
int hex_value(unsigned char c) noexcept {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

// Only space, newline, carriage return and tab count as whitespace. Other bytes, such as form
// feed, stop the skip.
void Reader::skip_whitespace() noexcept {
    const std::size_t size = text_.size();
    const char* data = text_.data();
    while (pos_ < size) {
        const char c = data[pos_];
        if (c == ' ' || c == '\n' || c == '\r' || c == '\t')
            ++pos_;
        else
            break;
    }
}

bool Reader::fail_peek(std::string_view message) {
    // The offset is one past pos_ so that it sits just after the offending byte. The first error
    // always wins.
    if (!error_) error_ = Failure{std::string(message), std::min(text_.size(), pos_ + 1)};
    return false;
}

bool Reader::fail_here(std::string_view message) {
    // The offset is pos_ itself, which callers have usually already advanced past the bad byte.
    if (!error_) error_ = Failure{std::string(message), pos_};
    return false;
}

bool Reader::fail_pending(std::string message) {
    // No offset is set, so fix_position or take_error supplies it later, once the reader has moved
    // on.
    if (!error_) error_ = Failure{std::move(message), std::nullopt};
    return false;
}

void Reader::fix_position() noexcept {
    if (error_ && !error_->offset) error_->offset = pos_;
}

DecodeError Reader::error_at(std::string message, std::size_t offset) const {
    offset = std::min(offset, text_.size());
    const std::string_view before = text_.substr(0, offset);
    const auto last_newline = before.rfind('\n');
    const std::size_t line_start = last_newline == std::string_view::npos ? 0 : last_newline + 1;
    const auto lines = static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
    return DecodeError{std::move(message), lines + 1, offset - line_start};
}

DecodeError Reader::take_error() const {
    // Called with no error recorded, it still returns a DecodeError at the current position.
    if (!error_) return error_at("no error", pos_);
    return error_at(error_->message, error_->offset.value_or(pos_));
}

bool Reader::fail_budget() { return fail_here("decoded value larger than " + support::size_text(budget_->limit)); }

bool Reader::enter_nesting() {
    // The depth stays incremented even when the limit is exceeded, and the error is placed just
    // past the opening bracket.
    if (++depth_ > max_nesting_depth) return fail_peek("recursion limit exceeded");
    return true;
}

// ---- strings ---------------------------------------------------------------

bool Reader::read_string(std::string& out) {
    std::string_view view;
    // If escapes were resolved, `view` points into `out`. If not, it points into the text and is
    // copied in afterwards.
    out.clear();
    if (!read_string_raw(out, view, true)) return false;
    // Built while its escapes were resolved: counted as it stands. A copy
    // of the text is counted before it is made.
    if (view.data() == out.data()) return charge_text(out);
    // Copies up to small_text_capacity bytes are not charged. Longer ones are charged their length
    // plus one before the copy.
    if (view.size() > small_text_capacity && !charge(view.size() + 1)) return false;
    out.assign(view);
    return true;
}

bool Reader::read_string_view(std::string& scratch, std::string_view& out) {
    scratch.clear();
    return read_string_raw(scratch, out, true);
}

// On success `out` views either the text (no escapes) or `scratch`.
bool Reader::read_string_raw(std::string& scratch, std::string_view& out, bool validate_utf8) {
    // Must be called with pos_ on the opening quote, which is not checked here.
    ++pos_;  // the opening quote
    const auto* data = reinterpret_cast<const unsigned char*>(text_.data());
    const std::size_t size = text_.size();
    std::size_t start = pos_;
    bool escaped = false;
    bool bad_utf8 = false;
    for (;;) {
        while (pos_ < size && !stop_validating[data[pos_]]) ++pos_;
        if (pos_ >= size) return fail_here("EOF while parsing a string");
        const unsigned char c = data[pos_];
        if (c == '"') {
            // Once any escape has been seen, the text after the last escape is appended to
            // `scratch`, and the result views `scratch`, not the input.
            if (escaped) {
                scratch.append(text_.data() + start, pos_ - start);
                out = scratch;
            } else {
                out = text_.substr(start, pos_ - start);
            }
            ++pos_;
            // An encoding error is reported only after the whole string has been scanned, so an
            // EOF or control-byte error found later in the same string takes precedence. Its
            // offset is just past the closing quote.
            if (bad_utf8 && validate_utf8) return fail_here("invalid unicode code point");
            return true;
        }
        if (c == '\\') {
            // The run before the backslash goes into `scratch`, and the resolved escape is
            // appended after it.
            scratch.append(text_.data() + start, pos_ - start);
            escaped = true;
            ++pos_;
            if (!read_escape(scratch)) return false;
            start = pos_;
            continue;
        }
        if (c < 0x20) {
            // The byte is consumed first, so the error's column lands just past the control byte.
            ++pos_;
            return fail_here("control character (\\u0000-\\u001F) found while parsing a string");
        }
        // A multi-byte sequence.
        const std::size_t length = support::valid_utf8_length_at(text_, pos_);
        // A length of 0 marks an invalid sequence. Its first byte is stepped over and the scan
        // resumes with the next byte.
        if (length == 0) {
            bad_utf8 = true;
            ++pos_;
        } else {
            pos_ += length;
        }
    }
}

bool Reader::read_escape(std::string& out) {
    // Called with pos_ just past the backslash.
    if (pos_ >= text_.size()) return fail_here("EOF while parsing a string");
    const char c = text_[pos_++];
    switch (c) {
        case '"':
            out += '"';
            return true;
        case '\\':
            out += '\\';
            return true;
        case '/':
            out += '/';
            return true;
        case 'b':
            out += '\b';
            return true;
        case 'f':
            out += '\f';
            return true;
        case 'n':
            out += '\n';
            return true;
        case 'r':
            out += '\r';
            return true;
        case 't':
            out += '\t';
            return true;
        case 'u':
            break;
        default:
            return fail_here("invalid escape");
    }
    auto hex4 = [this](std::uint32_t& value) {
        // Fewer than four bytes left moves pos_ to the end, so the EOF error points at the end of
        // the text.
        if (text_.size() - pos_ < 4) {
            pos_ = text_.size();
            return fail_here("EOF while parsing a string");
        }
        value = 0;
        bool ok = true;
        for (int i = 0; i < 4; ++i) {
            const int h = hex_value(static_cast<unsigned char>(text_[pos_ + i]));
            if (h < 0) ok = false;
            value = value * 16 + static_cast<std::uint32_t>(h < 0 ? 0 : h);
        }
        pos_ += 4;
        return ok ? true : fail_here("invalid escape");
    };
    std::uint32_t first = 0;
    if (!hex4(first)) return false;
    // A trailing surrogate with no leading one before it fails at once, with this message.
    if (first >= 0xdc00 && first <= 0xdfff) return fail_here("lone leading surrogate in hex escape");
    if (first < 0xd800 || first > 0xdbff) {
        support::append_utf8(out, first);
        return true;
    }
    // A leading surrogate: a trailing one must follow as \uXXXX.
    if (pos_ >= text_.size()) return fail_here("EOF while parsing a string");
    if (text_[pos_] != '\\') {
        ++pos_;
        return fail_here("unexpected end of hex escape");
    }
    ++pos_;
    if (pos_ >= text_.size()) return fail_here("EOF while parsing a string");
    if (text_[pos_] != 'u') {
        ++pos_;
        return fail_here("unexpected end of hex escape");
    }
    ++pos_;
    std::uint32_t second = 0;
    if (!hex4(second)) return false;
    if (second < 0xdc00 || second > 0xdfff) return fail_here("lone leading surrogate in hex escape");
    support::append_utf8(out, 0x10000 + ((first - 0xd800) << 10) + (second - 0xdc00));
    return true;
}

// Skips a string without keeping it: escapes and control characters are
// still checked, the encoding of the bytes is not.
bool Reader::skip_string() {
    // Must be called with pos_ on the opening quote. Bytes of 0x80 and above pass through the fast
    // scan unchecked.
    ++pos_;
    const auto* data = reinterpret_cast<const unsigned char*>(text_.data());
    const std::size_t size = text_.size();
    for (;;) {
        while (pos_ < size && !stop_skipping[data[pos_]]) ++pos_;
        if (pos_ >= size) return fail_here("EOF while parsing a string");
        const unsigned char c = data[pos_];
        if (c == '"') {
            ++pos_;
            return true;
        }
        ++pos_;
        // Since stop_skipping does not stop on high bytes, any stop byte that is neither a quote
        // nor a backslash is a control byte.
        if (c != '\\') return fail_here("control character (\\u0000-\\u001F) found while parsing a string");
        if (pos_ >= size) return fail_here("EOF while parsing a string");
        const char e = text_[pos_++];
        switch (e) {
            case '"':
            case '\\':
            case '/':
            case 'b':
            case 'f':
            case 'n':
            case 'r':
            case 't':
                break;
            case 'u': {
                // Only the four digits are checked. A lone or reversed surrogate passes when
                // skipped, though read_escape would reject it.
                if (size - pos_ < 4) {
                    pos_ = size;
                    return fail_here("EOF while parsing a string");
                }
                bool ok = true;
                for (int i = 0; i < 4; ++i)
                    if (hex_value(data[pos_ + i]) < 0) ok = false;
                pos_ += 4;
                if (!ok) return fail_here("invalid escape");
                break;
            }
            default:
                return fail_here("invalid escape");
        }
    }
}

// ---- numbers ---------------------------------------------------------------

bool Reader::read_number(Number& out) { return scan_number(false, &out); }

// One number from '-' or its first digit. When skipping, the end of the text
// inside a number reads as "invalid number" and the value is not worked out.
bool Reader::scan_number(bool skipping, Number* out) {
    // Follows JSON number syntax: no leading zeros, at least one digit after `.`, and at least one
    // digit after the exponent marker with its optional sign.
    const std::size_t start = pos_;
    const bool negative = peek() == '-';
    if (negative) ++pos_;
    int c = peek();
    std::uint64_t integer = 0;
    bool overflow = false;
    // A `-` at the very end of the input reaches this point.
    if (c == -1) return fail_here(skipping ? "invalid number" : "EOF while parsing a value");
    if (c == '0') {
        ++pos_;
        // For example, "01" fails with an offset just past the `1`.
        if (is_digit(peek())) return fail_peek("invalid number");
    } else if (c >= '1' && c <= '9') {
        const char* data = text_.data();
        const std::size_t size = text_.size();
        while (pos_ < size && is_digit(static_cast<unsigned char>(data[pos_]))) {
            const auto digit = static_cast<std::uint64_t>(data[pos_] - '0');
            // The digits are still scanned after an overflow. The wrapped integer is never used,
            // because overflow sends the number to floating-point parsing. For example,
            // 18446744073709551616 is read as a float.
            if (integer > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) overflow = true;
            integer = integer * 10 + digit;
            ++pos_;
        }
    } else {
        // A `-` followed by a non-digit, such as "-a", is consumed together with that byte before
        // failing.
        ++pos_;
        return fail_here("invalid number");
    }
    bool is_float = false;
    if (peek() == '.') {
        is_float = true;
        ++pos_;
        if (!is_digit(peek())) {
            // While skipping, EOF after the point gives "invalid number". Otherwise it gives the
            // EOF message.
            if (peek() == -1 && !skipping) return fail_peek("EOF while parsing a value");
            return fail_peek("invalid number");
        }
        while (is_digit(peek())) ++pos_;
    }
    if (peek() == 'e' || peek() == 'E') {
        is_float = true;
        ++pos_;
        if (peek() == '+' || peek() == '-') ++pos_;
        c = peek();
        if (c == -1) return fail_here(skipping ? "invalid number" : "EOF while parsing a value");
        // The byte after the exponent marker and sign is consumed before it is checked, so the
        // error lands just past it.
        ++pos_;
        if (!is_digit(c)) return fail_here("invalid number");
        while (is_digit(peek())) ++pos_;
    }
    if (skipping) return true;

    if (!is_float && !overflow) {
        // "-0" is stored as unsigned zero, so it reads the same as "0".
        if (!negative || integer == 0) {
            out->kind = Number::Kind::Unsigned;
            out->unsigned_value = integer;
            return true;
        }
        // A magnitude up to 2^63 still fits a negative int64. For example, -9223372036854775808
        // becomes Signed.
        if (integer <= (std::uint64_t{1} << 63)) {
            out->kind = Number::Kind::Signed;
            out->signed_value = static_cast<std::int64_t>(0 - integer);
            return true;
        }
        // Negatives beyond 64 bits are floats.
        out->kind = Number::Kind::Float;
        // For example, -9223372036854775809 needs more than 64 bits and is stored as a float.
        out->float_value = -static_cast<double>(integer);
        return true;
    }
    const char* first = text_.data() + start;
    const char* last = text_.data() + pos_;
    double value = 0.0;
    // The whole token, sign included, is parsed as a double.
    auto [ptr, ec] = std::from_chars(first, last, value);
    if (ec == std::errc::result_out_of_range || ptr != last) {
        // Overflow and underflow both land here; strtod tells them apart.
        const std::string copy(first, last);
        value = std::strtod(copy.c_str(), nullptr);
    }
    // For example, 1e400 parses as infinity and fails here, while 1e-400 ends up zero or tiny and
    // is accepted.
    if (!std::isfinite(value)) return fail_here("number out of range");
    out->kind = Number::Kind::Float;
    out->float_value = value;
    return true;
}

// Called after the first letter has been consumed. Each byte is consumed before it is compared, so
// a mismatch is reported just past the wrong byte.
bool Reader::read_ident_rest(std::string_view rest) {
    for (char expected : rest) {
        if (pos_ >= text_.size()) return fail_here("EOF while parsing a value");
        if (text_[pos_++] != expected) return fail_here("expected ident");
    }
    return true;
}

// ---- skipping ----------------------------------------------------------------

bool Reader::skip_value() {
    // Open brackets of the values being skipped; a vector, not the call
    // stack, so any depth is fine.
    std::vector<char> open;
    // Each pass reads the start of one value. Scalars are consumed whole, while an opening bracket
    // is pushed onto `open` and the next pass reads its first element.
    for (;;) {
        // One value.
        skip_whitespace();
        const int c = peek();
        switch (c) {
            case -1:
                return fail_peek("EOF while parsing a value");
            case 'n':
                ++pos_;
                if (!read_ident_rest("ull")) return false;
                break;
            case 't':
                ++pos_;
                if (!read_ident_rest("rue")) return false;
                break;
            case 'f':
                ++pos_;
                if (!read_ident_rest("alse")) return false;
                break;
            case '"':
                if (!skip_string()) return false;
                break;
            case '[':
            case '{': {
                ++pos_;
                const char frame = static_cast<char>(c);
                skip_whitespace();
                const int next = peek();
                // An empty container is consumed at once and is never pushed.
                if ((frame == '[' && next == ']') || (frame == '{' && next == '}')) {
                    ++pos_;
                    break;  // an empty container is a complete value
                }
                if (next == -1)
                    return fail_peek(frame == '[' ? "EOF while parsing a list" : "EOF while parsing an object");
                open.push_back(frame);
                // For an object, the first key and its colon are consumed here, so the next pass
                // reads the first member's value.
                if (frame == '{') {
                    if (next != '"') return fail_peek("key must be a string");
                    if (!skip_string()) return false;
                    skip_whitespace();
                    if (peek() == ':')
                        ++pos_;
                    else if (peek() == -1)
                        return fail_peek("EOF while parsing an object");
                    else
                        return fail_peek("expected `:`");
                }
                continue;  // now the first element or member value
            }
            default:
                if (c == '-' || is_digit(c)) {
                    if (!scan_number(true, nullptr)) return false;
                    break;
                }
                return fail_peek("expected value");
        }
        // After a complete value: close brackets or move to the next one.
        for (;;) {
            if (open.empty()) return true;
            const char frame = open.back();
            skip_whitespace();
            const int next = peek();
            if (next == ',') {
                ++pos_;
                // In an object, the comma must be followed by the next key and a colon before the
                // next value is read. A `}` here gives "key must be a string".
                if (frame == '{') {
                    skip_whitespace();
                    if (peek() == '"') {
                        if (!skip_string()) return false;
                    } else if (peek() == -1) {
                        return fail_peek("EOF while parsing an object");
                    } else {
                        return fail_peek("key must be a string");
                    }
                    skip_whitespace();
                    if (peek() == ':')
                        ++pos_;
                    else if (peek() == -1)
                        return fail_peek("EOF while parsing an object");
                    else
                        return fail_peek("expected `:`");
                }
                break;
            }
            if ((frame == '[' && next == ']') || (frame == '{' && next == '}')) {
                ++pos_;
                open.pop_back();
                // Closing an inner container counts as completing a value of its parent, so the
                // loop checks that parent next.
                continue;
            }
            if (next == -1) return fail_peek(frame == '[' ? "EOF while parsing a list" : "EOF while parsing an object");
            return fail_peek(frame == '[' ? "expected `,` or `]`" : "expected `,` or `}`");
        }
    }
}

// ---- arrays and objects ---------------------------------------------------

// The part that arrays and objects share: a ',' between members, none
// before the first. Leaves the next byte in `c`; `closed` when `close` came
// where a member could end the container.
bool Reader::member_separator(bool& first, int& c, char close, bool& closed) {
    // With `first` still set, a leading comma is neither consumed nor rejected here. It is handed
    // back in `c` for the caller to reject.
    const bool in_list = close == ']';
    skip_whitespace();
    c = peek();
    closed = c == close;
    if (closed) return true;
    // After a consumed comma, `c` holds the next byte. A close bracket there is a trailing comma,
    // which the callers detect.
    if (c == ',' && !first) {
        ++pos_;
        skip_whitespace();
        c = peek();
    } else if (c == -1) {
        return fail_peek(in_list ? "EOF while parsing a list" : "EOF while parsing an object");
    } else if (first) {
        first = false;
    } else {
        return fail_peek(in_list ? "expected `,` or `]`" : "expected `,` or `}`");
    }
    return true;
}

// On success with `more` set, the position is at the element's first byte, ready for its reader.
bool Reader::array_step(bool& first, bool& more) {
    int c = 0;
    bool closed = false;
    if (!member_separator(first, c, ']', closed)) return false;
    if (closed) {
        more = false;
        return true;
    }
    // For example, "[1,]" ends here with "trailing comma".
    if (c == ']') return fail_peek("trailing comma");
    if (c == -1) return fail_peek("EOF while parsing a value");
    more = true;
    return true;
}

// Called once the expected elements are read. For example, a two-field model given [1,2,3] hits
// the comma and gets "trailing characters", while [1,2,] gets "trailing comma".
bool Reader::end_array() {
    skip_whitespace();
    const int c = peek();
    if (c == ']') {
        ++pos_;
        leave_nesting();
        return true;
    }
    if (c == ',') {
        ++pos_;
        skip_whitespace();
        return fail_peek(peek() == ']' ? "trailing comma" : "trailing characters");
    }
    if (c == -1) return fail_peek("EOF while parsing a list");
    return fail_peek("trailing characters");
}

// On success with `more` set, the position is on the key's opening quote, as read_string_view
// requires.
bool Reader::object_step(bool& first, bool& more) {
    int c = 0;
    bool closed = false;
    if (!member_separator(first, c, '}', closed)) return false;
    if (closed) {
        more = false;
        return true;
    }
    if (c == '"') {
        more = true;
        return true;
    }
    if (c == '}') return fail_peek("trailing comma");
    if (c == -1) return fail_peek("EOF while parsing a value");
    return fail_peek("key must be a string");
}

// Whitespace before the colon is allowed. The colon is consumed, and whitespace after it is left
// for the value's reader.
bool Reader::read_colon() {
    skip_whitespace();
    const int c = peek();
    if (c == ':') {
        ++pos_;
        return true;
    }
    if (c == -1) return fail_peek("EOF while parsing an object");
    return fail_peek("expected `:`");
}

// Reached only after a member has been read. A comma here ends in "trailing comma", because the
// object form's loop would already have taken a valid comma.
bool Reader::end_object() {
    skip_whitespace();
    const int c = peek();
    if (c == '}') {
        ++pos_;
        leave_nesting();
        return true;
    }
    if (c == ',') return fail_peek("trailing comma");
    if (c == -1) return fail_peek("EOF while parsing an object");
    return fail_peek("trailing characters");
}

// ---- wrong kinds -------------------------------------------------------------

bool Reader::fail_invalid_type(std::string_view expected) {
    // A scalar that was found is consumed so it can be quoted in the message. For example, `true`
    // where a string is expected gives "invalid type: boolean `true`, expected a string",
    // positioned after the `e`. A container is not consumed, so its error offset falls on the
    // bracket. A malformed value fails with its own error instead.
    std::string found;
    switch (peek()) {
        case 'n':
            ++pos_;
            if (!read_ident_rest("ull")) return false;
            found = "null";
            break;
        case 't':
            ++pos_;
            if (!read_ident_rest("rue")) return false;
            found = "boolean `true`";
            break;
        case 'f':
            ++pos_;
            if (!read_ident_rest("alse")) return false;
            found = "boolean `false`";
            break;
        case '"': {
            std::string text;
            if (!read_string(text)) return false;
            found = describe_string(text);
            // What the description takes is charged through charge_quote. If that fails, its
            // failure stands instead of the type error.
            if (!charge_quote(found.size())) return false;
            break;
        }
        case '[':
            found = "sequence";
            break;
        case '{':
            found = "map";
            break;
        default: {
            const int c = peek();
            // A byte that cannot start any JSON value gives "expected value", positioned just past
            // it.
            if (c != '-' && !is_digit(c)) return fail_peek("expected value");
            Number number;
            if (!read_number(number)) return false;
            switch (number.kind) {
                case Number::Kind::Unsigned:
                    found = describe_unsigned(number.unsigned_value);
                    break;
                case Number::Kind::Signed:
                    found = describe_signed(number.signed_value);
                    break;
                case Number::Kind::Float:
                    found = describe_float(number.float_value);
                    break;
            }
        }
    }
    std::string message = "invalid type: ";
    message += found;
    message += ", expected ";
    message += expected;
    fail_pending(std::move(message));
    fix_position();
    return false;
}

}  // namespace quorvan::json
