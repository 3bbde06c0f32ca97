#include "command_line/value_parsers.hpp"

#include <cstdlib>
#include <limits>
#include <string>

#include <locale.h>

#include "support/utf8.hpp"

namespace zelk::command_line {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equals_ignore_ascii_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
    }
    return true;
}

// The standard decimal float syntax, checked before conversion so that the
// C library's extras (hex floats, "nan(...)", leading blanks) never pass.
bool is_float_literal(std::string_view s) {
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    const std::string_view body = s.substr(i);
    if (equals_ignore_ascii_case(body, "inf") || equals_ignore_ascii_case(body, "infinity") ||
        equals_ignore_ascii_case(body, "nan")) {
        return true;
    }
    std::size_t digits = 0;
    while (i < s.size() && is_digit(s[i])) {
        ++i;
        ++digits;
    }
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && is_digit(s[i])) {
            ++i;
            ++digits;
        }
    }
    if (digits == 0) return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        std::size_t exponent_digits = 0;
        while (i < s.size() && is_digit(s[i])) {
            ++i;
            ++exponent_digits;
        }
        if (exponent_digits == 0) return false;
    }
    return i == s.size();
}

// strtod follows LC_NUMERIC; the host process may have set a locale whose
// decimal point is not ".", so convert under the C locale explicitly.
locale_t c_numeric_locale() {
    static const locale_t loc = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
    return loc;
}

}  // namespace

tl::expected<std::int32_t, ValueError> parse_int32(std::string_view raw) {
    auto refuse = [&](const char* reason) {
        return tl::unexpected(ValueError{ValueError::Kind::InvalidValue, quorvan::support::to_utf8_lossy(raw), reason});
    };
    if (raw.empty()) return refuse("cannot parse integer from empty string");
    std::size_t i = 0;
    bool negative = false;
    if (raw[0] == '+' || raw[0] == '-') {
        negative = raw[0] == '-';
        ++i;
    }
    if (i == raw.size()) return refuse("invalid digit found in string");
    // Accumulate as a negative number so that the minimum fits; stop once past
    // the 32-bit range (the digits are still checked to the end first).
    std::int64_t value = 0;
    bool overflow = false;
    for (; i < raw.size(); ++i) {
        if (!is_digit(raw[i])) return refuse("invalid digit found in string");
        if (!overflow) {
            value = value * 10 - (raw[i] - '0');
            if (value < -static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::max()) - 1) {
                overflow = true;
            }
        }
    }
    if (!negative) {
        if (overflow || -value > std::numeric_limits<std::int32_t>::max()) {
            return refuse("number too large to fit in target type");
        }
        return static_cast<std::int32_t>(-value);
    }
    if (overflow) return refuse("number too small to fit in target type");
    return static_cast<std::int32_t>(value);
}

tl::expected<std::int32_t, ValueError> parse_int32_at_least(std::string_view raw, std::int32_t minimum) {
    auto value = parse_int32(raw);
    if (value && *value < minimum) {
        return tl::unexpected(ValueError{ValueError::Kind::InvalidValue, std::string(raw),
                                         std::to_string(*value) + " is not in " + std::to_string(minimum) +
                                             "..=" + std::to_string(std::numeric_limits<std::int32_t>::max())});
    }
    return value;
}

tl::expected<double, ValueError> parse_price(std::string_view raw) {
    if (!quorvan::support::is_valid_utf8(raw)) {
        return tl::unexpected(ValueError{ValueError::Kind::InvalidUtf8, quorvan::support::to_utf8_lossy(raw), {}});
    }
    std::string_view number = raw;
    if (!number.empty() && number.front() == '$') number.remove_prefix(1);
    if (number.empty()) {
        return tl::unexpected(
            ValueError{ValueError::Kind::InvalidValue, std::string(raw), "cannot parse float from empty string"});
    }
    if (!is_float_literal(number)) {
        return tl::unexpected(ValueError{ValueError::Kind::InvalidValue, std::string(raw), "invalid float literal"});
    }
    const std::string text(number);
    // Out of range gives ±HUGE_VAL (an infinity), refused below, or a value
    // rounded toward zero, which is wanted; ERANGE needs no handling.
    const double price = strtod_l(text.c_str(), nullptr, c_numeric_locale());
    // Written so that NaN fails it too.
    if (!(price >= 0.0 && price <= static_cast<double>(kMaxPricePerHour))) {
        return tl::unexpected(
            ValueError{ValueError::Kind::InvalidValue, std::string(raw),
                       "not a price from 0 to " + std::to_string(kMaxPricePerHour) + " (USD per hour)"});
    }
    // -0 would show as "-0.00" in the summary and the request.
    return price + 0.0;
}

tl::expected<std::size_t, ValueError> parse_choice(std::string_view raw, const std::vector<std::string>& choices,
                                                   bool ignore_case) {
    if (!quorvan::support::is_valid_utf8(raw)) {
        return tl::unexpected(ValueError{ValueError::Kind::InvalidValue, quorvan::support::to_utf8_lossy(raw), {}});
    }
    for (std::size_t i = 0; i < choices.size(); ++i) {
        const bool match = ignore_case ? equals_ignore_ascii_case(raw, choices[i]) : raw == choices[i];
        if (match) return i;
    }
    return tl::unexpected(ValueError{ValueError::Kind::InvalidValue, std::string(raw), {}});
}

}  // namespace zelk::command_line
