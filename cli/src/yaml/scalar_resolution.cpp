/*
 * Resolves plain scalar text to a kind under the YAML 1.2 core schema, converts matched numbers to
 * values, and flags text that a YAML 1.1 reader would not take as a string.
 */
#include "yaml/scalar_resolution.hpp"

#include <cmath>
#include <cstdlib>
#include <regex>

namespace zelk::yaml {

namespace {

const std::regex& core_int() {
    static const std::regex pattern(R"([-+]?[0-9]+|0o[0-7]+|0x[0-9a-fA-F]+)");
    return pattern;
}

const std::regex& core_float() {
    static const std::regex pattern(
        R"([-+]?(\.[0-9]+|[0-9]+(\.[0-9]*)?)([eE][-+]?[0-9]+)?|[-+]?\.(inf|Inf|INF)|\.(nan|NaN|NAN))");
    return pattern;
}

// Forms that the YAML 1.1 resolvers give a non-string meaning.
const std::regex& older_non_strings() {
    static const std::regex pattern(R"(y|Y|yes|Yes|YES|n|N|no|No|NO|on|On|ON|off|Off|OFF|<<|=)"
                                    R"(|[-+]?(0b[01_]+|0x[0-9a-fA-F_]+|[0-9][0-9_]*))"
                                    R"(|[-+]?([0-9][0-9_]*)?\.[0-9_]*([eE][-+]?[0-9]+)?)"
                                    R"(|[-+]?[0-9][0-9_]*(:[0-5]?[0-9])+(\.[0-9_]*)?)");
    return pattern;
}

}  // namespace

// Expects text already matching core_int: no sign is read after a 0o or 0x prefix, and every later
// character is taken as a digit.
std::optional<__int128> core_int_value(const std::string& text) {
    std::size_t pos = 0;
    bool negative = false;
    int base = 10;
    if (text.rfind("0o", 0) == 0) {
        base = 8;
        pos = 2;
    } else if (text.rfind("0x", 0) == 0) {
        base = 16;
        pos = 2;
    } else if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        negative = text[0] == '-';
        pos = 1;
    }
    // Stopping above 2^120 keeps the next step in range: 2^120 times 16 plus 15 is still below
    // 2^127.
    constexpr __int128 limit = static_cast<__int128>(1) << 120;
    __int128 value = 0;
    for (; pos < text.size(); ++pos) {
        const char c = text[pos];
        // OR-ing 0x20 lowercases A to F, so both letter cases map to 10 to 15.
        const int digit = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
        value = value * base + digit;
        if (value > limit) return std::nullopt;
    }
    return negative ? -value : value;
}

double core_float_value(const std::string& text) {
    std::string t = text;
    bool negative = false;
    if (!t.empty() && (t[0] == '-' || t[0] == '+')) {
        negative = t[0] == '-';
        t.erase(0, 1);
    }
    double value;
    if (t == ".inf" || t == ".Inf" || t == ".INF") {
        value = HUGE_VAL;
    } else if (t == ".nan" || t == ".NaN" || t == ".NAN") {
        value = std::nan("");
    } else {
        value = std::strtod(t.c_str(), nullptr);
    }
    return negative ? -value : value;
}

Kind resolve_plain_scalar(const std::string& text) {
    if (text.empty() || text == "~" || text == "null" || text == "Null" || text == "NULL") return Kind::Null;
    if (text == "true" || text == "True" || text == "TRUE" || text == "false" || text == "False" || text == "FALSE")
        return Kind::Bool;
    const char first = text[0];
    // Numbers begin with a digit, sign or dot, so other text skips the regexes.
    const bool may_be_number = (first >= '0' && first <= '9') || first == '-' || first == '+' || first == '.';
    if (!may_be_number) return Kind::String;
    if (std::regex_match(text, core_int())) return Kind::Int;
    if (std::regex_match(text, core_float())) return Kind::Float;
    return Kind::String;
}

bool plain_text_changes_meaning(const std::string& text) {
    if (resolve_plain_scalar(text) != Kind::String) return true;
    // This also quotes YAML 1.1 forms such as yes, on, 0b101, 1_000 or 1:30 that the core schema
    // reads as strings.
    return std::regex_match(text, older_non_strings());
}

}  // namespace zelk::yaml
