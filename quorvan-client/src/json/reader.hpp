#pragma once
// A strict pull reader over one JSON text held in memory. It reads token by
// token, never builds a tree, and records the first failure together with
// the byte offset it belongs to; line and column are worked out only when
// the error is taken. Every reading call returns false once a failure is
// recorded, so callers just propagate `false` upwards.
//
// Two kinds of failure exist. A syntax failure carries its offset at once.
// A "pending" failure (missing field, duplicate field, invalid length, ...)
// gets its offset from `fix_position()`, called by the level that owns the
// value once it has finished with it, so that the error points at the end
// of what was consumed (for example just past an object's closing brace).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/decode_error.hpp"

namespace quorvan::json {

// A number as written: a non-negative integer that fits 64 bits, a negative
// integer that fits 64 bits, or a float (fraction, exponent, or an integer
// beyond those ranges). "-0" is the integer 0: it has neither fraction nor
// exponent, and its value is not negative.
struct Number {
    enum class Kind : std::uint8_t { Unsigned, Signed, Float };
    Kind kind = Kind::Unsigned;
    std::uint64_t unsigned_value = 0;
    std::int64_t signed_value = 0;
    double float_value = 0.0;
};

// Arrays and objects the models themselves may nest (skipped values under
// unknown keys are not counted).
inline constexpr int max_nesting_depth = 127;

class Reader {
  public:
    // Reads with what it builds counted against `budget` when one is given
    // (not owned; its `used` is updated as the reading goes).
    explicit Reader(std::string_view text, DecodeBudget* budget = nullptr) noexcept : text_(text), budget_(budget) {}

    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    // ---- position and bytes -------------------------------------------
    // Skips space, tab, line feed and carriage return.
    void skip_whitespace() noexcept;
    // The next byte, or -1 at the end of the text. Does not skip anything.
    int peek() const noexcept { return pos_ < text_.size() ? static_cast<unsigned char>(text_[pos_]) : -1; }
    void advance() noexcept { ++pos_; }
    std::size_t offset() const noexcept { return pos_; }
    std::string_view text() const noexcept { return text_; }

    // ---- failures ------------------------------------------------------
    bool failed() const noexcept { return error_.has_value(); }
    // A failure whose position is still to be fixed.
    bool pending() const noexcept { return error_.has_value() && !error_->offset.has_value(); }
    // Syntax failure positioned so that it includes the next byte (or at
    // the end of the text).
    bool fail_peek(std::string_view message);
    // Failure positioned at what has been consumed so far.
    bool fail_here(std::string_view message);
    // Failure whose position is set later by `fix_position()`.
    bool fail_pending(std::string message);
    // Gives a pending failure the current offset.
    void fix_position() noexcept;
    // The recorded failure with line and column. Only after a failure.
    DecodeError take_error() const;
    // Line and column of a byte offset of the text.
    DecodeError error_at(std::string message, std::size_t offset) const;

    // ---- memory built --------------------------------------------------
    // Counts `bytes` of memory built for the value being read; past the
    // budget, fails with "decoded value larger than {limit}" where the
    // reader stands. Without a budget nothing is counted.
    bool charge(std::size_t bytes) {
        if (budget_ == nullptr) return true;
        budget_->used += bytes;
        return budget_->used <= budget_->limit || fail_budget();
    }

    // An error message that quotes `bytes` of what was read is built from
    // the text as the models are, and may be as long as the body: it is
    // counted before it is made, with the copy `take_error` makes of it.
    bool charge_quote(std::size_t bytes) { return charge(2 * bytes); }

    // ---- nesting ---------------------------------------------------------
    // Counts one more array or object level before its bracket is eaten;
    // fails with "recursion limit exceeded" past `max_nesting_depth`.
    bool enter_nesting();
    void leave_nesting() noexcept { --depth_; }

    // ---- values ----------------------------------------------------------
    // Next byte must be '"'. Reads the string with escapes resolved and
    // checks it is valid UTF-8. `out` is overwritten; its own buffer, when
    // it needs one, is counted against the budget (`charge_text`).
    bool read_string(std::string& out);
    // Next byte must be '"'. Like read_string, but when the string holds no
    // escape the result points into the text (no copy); otherwise into
    // `scratch`.
    bool read_string_view(std::string& scratch, std::string_view& out);
    // Next byte must be '-' or a digit.
    bool read_number(Number& out);
    // After the first letter of true/false/null was eaten: the rest must
    // follow ("EOF while parsing a value" or "expected ident" otherwise).
    bool read_ident_rest(std::string_view rest);
    // Skips one complete value of any kind, however deep, without recursion
    // and without counting nesting.
    bool skip_value();

    // ---- array and object steps -------------------------------------------
    // After '[' was eaten (and enter_nesting done): moves to the next
    // element. Returns true with `more` = true when an element starts at the
    // next byte, `more` = false when ']' is next (not eaten). `first` is the
    // caller's flag, initially true.
    bool array_step(bool& first, bool& more);
    // Eats the ']' that array_step found, or fails as a sequence that goes
    // on ("trailing characters", "trailing comma", "EOF while parsing a
    // list"); then leaves the nesting level.
    bool end_array();
    // After '{' was eaten: moves to the next member; with `more` = true the
    // next byte is the '"' of its key, with `more` = false it is '}' (not
    // eaten).
    bool object_step(bool& first, bool& more);
    // Skips whitespace and eats the ':' after a key.
    bool read_colon();
    // Eats the '}' that object_step found; then leaves the nesting level.
    bool end_object();

    // ---- describing what was found ----------------------------------------
    // At the start of a value that has the wrong kind: reads it (arrays and
    // objects are not consumed) and fails with "invalid type: {found},
    // expected {expected}", or with the syntax error that reading it gave.
    bool fail_invalid_type(std::string_view expected);

  private:
    // Not constexpr: clang does not evaluate libstdc++'s std::string at
    // compile time.
    static inline const std::size_t small_text_capacity = std::string().capacity();

    bool fail_budget();
    // A string's own buffer, when it is not held inside the object.
    bool charge_text(const std::string& text) {
        return text.capacity() <= small_text_capacity || charge(text.capacity() + 1);
    }
    bool member_separator(bool& first, int& c, char close, bool& closed);
    bool scan_number(bool skipping, Number* out);
    bool read_string_raw(std::string& scratch, std::string_view& out, bool validate_utf8);
    bool skip_string();
    bool read_escape(std::string& out);

    std::string_view text_;
    std::size_t pos_ = 0;
    int depth_ = 0;
    DecodeBudget* budget_ = nullptr;
    struct Failure {
        std::string message;
        std::optional<std::size_t> offset;
    };
    std::optional<Failure> error_;
};

// Appends a default element to `out`, its buffer doubled when full; the
// growth is counted against the reader's budget (`Reader::charge`) before it
// is made. The element, or null past the budget. Every reader of a list
// grows it this way.
template <class T>
T* emplace_counted(Reader& reader, std::vector<T>& out) {
    if (out.size() == out.capacity()) {
        const std::size_t added = out.empty() ? 1 : out.size();
        if (!reader.charge(added * sizeof(T))) return nullptr;
        out.reserve(out.size() + added);
    }
    return &out.emplace_back();
}

// Descriptions used in "invalid type" and "invalid value" messages.
std::string describe_unsigned(std::uint64_t value);   // "integer `7`"
std::string describe_signed(std::int64_t value);      // "integer `-7`"
std::string describe_float(double value);             // "floating point `2.0`"
std::string describe_string(std::string_view value);  // "string \"a\\\"b\""
// Shortest digits that read back to the same double, in the plain/exponent
// form: 1.0, 12.5, 0.00001, 1e16, 1.5e-7, -0.0.
std::string format_float(double value);

}  // namespace quorvan::json
