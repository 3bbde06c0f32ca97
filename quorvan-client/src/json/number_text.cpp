// Texts that describe a value found where another kind was expected, and the
// shortest round-trip form of a float that those texts use.

#include <charconv>
#include <cmath>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "json/reader.hpp"

namespace quorvan::json {

std::string format_float(double value) {
    // Zero keeps its sign, so -0.0 prints as "-0.0".
    if (value == 0.0) return std::signbit(value) ? "-0.0" : "0.0";
    // Non-finite values get fixed spellings, because the digit handling below assumes a mantissa
    // and an exponent.
    if (!std::isfinite(value)) return std::isnan(value) ? "NaN" : (value < 0 ? "-inf" : "inf");
    char buffer[64];
    // Shortest digits that read back to the same value, as d.ddde±x.
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    (void)ec;
    std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
    std::string out;
    // The sign is moved to `out` first, so that `digits` and the exponent below see only the
    // magnitude.
    if (text.front() == '-') {
        out += '-';
        text.remove_prefix(1);
    }
    const auto e_at = text.find('e');
    std::string digits;
    // Dropping the decimal point leaves the significant digits. For example, "1.25" becomes "125".
    for (char c : text.substr(0, e_at))
        if (c != '.') digits += c;
    int exponent = 0;
    std::string_view exp_text = text.substr(e_at + 1);
    // from_chars rejects a leading `+`, so the `+` that to_chars writes in "e+02" is removed
    // first, while a `-` is kept.
    if (!exp_text.empty() && exp_text.front() == '+') exp_text.remove_prefix(1);
    std::from_chars(exp_text.data(), exp_text.data() + exp_text.size(), exponent);
    // value = 0.d1...dn x 10^p
    const int n = static_cast<int>(digits.size());
    const int p = exponent + 1;
    // Whole numbers up to 16 digits are padded with zeros. For example, 100 comes in as "1e+02",
    // with n=1 and p=3, and prints as "100.0".
    if (n <= p && p <= 16) {
        out += digits;
        out.append(static_cast<std::size_t>(p - n), '0');
        out += ".0";
    } else if (0 < p && p < n) {
        out += digits.substr(0, static_cast<std::size_t>(p));
        out += '.';
        out += digits.substr(static_cast<std::size_t>(p));
    } else if (-5 < p && p <= 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-p), '0');
        out += digits;
    } else {
        out += digits[0];
        if (n > 1) {
            out += '.';
            out += digits.substr(1);
        }
        out += 'e';
        out += std::to_string(p - 1);
    }
    return out;
}

std::string describe_unsigned(std::uint64_t value) { return fmt::format("integer `{}`", value); }
std::string describe_signed(std::int64_t value) { return fmt::format("integer `{}`", value); }
std::string describe_float(double value) { return fmt::format("floating point `{}`", format_float(value)); }

// The result is wrapped in double quotes. Quote, backslash, newline, carriage return, tab and NUL
// get short escapes, and other bytes follow the rules below.
std::string describe_string(std::string_view value) {
    std::string out = "string \"";
    for (std::size_t i = 0; i < value.size(); ++i) {
        const auto c = static_cast<unsigned char>(value[i]);
        switch (c) {
            case '"':
                out += "\\\"";
                continue;
            case '\\':
                out += "\\\\";
                continue;
            case '\n':
                out += "\\n";
                continue;
            case '\r':
                out += "\\r";
                continue;
            case '\t':
                out += "\\t";
                continue;
            case '\0':
                out += "\\0";
                continue;
            default:
                break;
        }
        if (c < 0x20 || c == 0x7f) {
            out += fmt::format("\\u{{{:x}}}", c);
        } else if (c == 0xc2 && i + 1 < value.size() && static_cast<unsigned char>(value[i + 1]) < 0xa0) {
            // U+0080..U+009F, the second block of control characters.
            out += fmt::format("\\u{{{:x}}}", static_cast<unsigned char>(value[i + 1]));
            ++i;
        } else {
            // Any other byte, including the parts of other multi-byte sequences, is copied
            // unchanged.
            out += static_cast<char>(c);
        }
    }
    out += '"';
    return out;
}

}  // namespace quorvan::json
