/*
 * Gives generic YAML nodes a meaning and an equality that ignores spelling and quoting. kind()
 * resolves a plain untagged scalar through resolve_plain_scalar and the core-schema patterns
 * below. operator== and equality_key both build on that kind and compare numbers by value, so they
 * must agree: two keys share an equality_key exactly when == holds. plain_text_changes_meaning
 * adds the older forms so that a writer knows when to quote.
 */
#include "commands/kubernetes/kubeconfig_model.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <regex>
#include <string_view>
#include <unordered_map>

#include <fmt/format.h>

namespace zelk::commands::kubernetes {

namespace {

// A sign is allowed only on decimal forms; octal and hex take a lowercase prefix and no sign, so
// "-0x1" is not an Int.
const std::regex& core_int() {
    static const std::regex pattern(R"([-+]?[0-9]+|0o[0-7]+|0x[0-9a-fA-F]+)");
    return pattern;
}

// Plain integers such as "12" match this too, so callers test core_int first.
const std::regex& core_float() {
    static const std::regex pattern(
        R"([-+]?(\.[0-9]+|[0-9]+(\.[0-9]*)?)([eE][-+]?[0-9]+)?|[-+]?\.(inf|Inf|INF)|\.(nan|NaN|NAN))");
    return pattern;
}

// Forms that the YAML 1.1 resolvers give a non-string meaning.
const std::regex& older_non_strings() {
    // Besides booleans and the "<<" and "=" keys, this catches binary, hex and decimal with
    // underscores, leading-zero decimals, and base-60 forms such as "1:30".
    static const std::regex pattern(R"(y|Y|yes|Yes|YES|n|N|no|No|NO|on|On|ON|off|Off|OFF|<<|=)"
                                    R"(|[-+]?(0b[01_]+|0x[0-9a-fA-F_]+|[0-9][0-9_]*))"
                                    R"(|[-+]?([0-9][0-9_]*)?\.[0-9_]*([eE][-+]?[0-9]+)?)"
                                    R"(|[-+]?[0-9][0-9_]*(:[0-5]?[0-9])+(\.[0-9_]*)?)");
    return pattern;
}

// Value of a core-schema integer; nothing when it does not fit.
std::optional<__int128> int_value(const std::string& text) {
    // Called only on text that matched core_int, so every digit is valid for its base, and a
    // prefixed form carries no sign. For "0x1F": base 16, then 1*16+15 = 31.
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
    // Stopping past 2^120 keeps value*base below 2^124, so the next step cannot overflow __int128.
    constexpr __int128 limit = static_cast<__int128>(1) << 120;
    __int128 value = 0;
    for (; pos < text.size(); ++pos) {
        const char c = text[pos];
        const int digit = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
        value = value * base + digit;
        if (value > limit) return std::nullopt;
    }
    return negative ? -value : value;
}

// Removes the sign first because strtod does not read the YAML infinity and NaN spellings; "-.inf"
// gives -HUGE_VAL.
double float_value(const std::string& text) {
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

// `kind` is shared by both sides. A Bool is decided by its first letter, "0x10" equals "16", two
// NaNs are equal, and -0.0 equals 0.0 under double ==.
bool scalar_equal(const YamlValue& a, const YamlValue& b, YamlKind kind) {
    switch (kind) {
        case YamlKind::Null:
            return true;
        case YamlKind::Bool:
            return (a.text[0] == 't' || a.text[0] == 'T') == (b.text[0] == 't' || b.text[0] == 'T');
        case YamlKind::Int: {
            const auto x = int_value(a.text);
            const auto y = int_value(b.text);
            if (x && y) return *x == *y;
            // At least one side is past int_value's limit, so the exact text decides.
            return a.text == b.text;
        }
        case YamlKind::Float: {
            const double x = float_value(a.text);
            const double y = float_value(b.text);
            if (std::isnan(x) && std::isnan(y)) return true;
            return x == y;
        }
        default:
            return a.text == b.text;
    }
}

// Appends `part` so that no two different sequences of parts give the
// same text.
void append_part(std::string& out, std::string_view part) {
    // Prefixes the length: the parts "a","bc" give "1:a2:bc", and the parts "ab","c" give
    // "2:ab1:c".
    out += std::to_string(part.size());
    out += ':';
    out += part;
}

// Negating in unsigned avoids overflow at the lowest value, and the do-while writes "0" for zero.
std::string int_text(__int128 value) {
    const bool negative = value < 0;
    unsigned __int128 magnitude = negative ? -static_cast<unsigned __int128>(value) : value;
    std::string digits;
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(magnitude % 10)));
        magnitude /= 10;
    } while (magnitude != 0);
    return negative ? "-" + digits : digits;
}

}  // namespace

// The tag comes first, then a kind letter, so an Int 1 and a String "1" differ ("i1" against
// "s1"). Ints go through int_text, so "0x10", "+16" and "16" all give "i16".
std::string equality_key(const YamlValue& value) {
    std::string key;
    append_part(key, value.tag);
    switch (value.kind()) {
        case YamlKind::Null:
            key += 'n';
            break;
        case YamlKind::Bool:
            key += (value.text[0] == 't' || value.text[0] == 'T') ? "b1" : "b0";
            break;
        case YamlKind::Int:
            // Whole numbers too large to hold compare by their text, as == does.
            if (const auto number = int_value(value.text)) {
                key += 'i';
                key += int_text(*number);
            } else {
                key += 'I';
                key += value.text;
            }
            break;
        case YamlKind::Float: {
            const double number = float_value(value.text);
            key += 'f';
            if (std::isnan(number)) {
                key += "nan";
            } else {
                // Shortest text that reads back as the same double; -0 equals 0.
                key += fmt::format("{}", number == 0.0 ? 0.0 : number);
            }
            break;
        }
        case YamlKind::String:
            key += 's';
            key += value.text;
            break;
        case YamlKind::Sequence:
            key += '[';
            for (const auto& item : value.items) append_part(key, equality_key(item));
            break;
        case YamlKind::Mapping: {
            // Entry order does not matter to ==.
            std::vector<std::string> entries;
            entries.reserve(value.entries.size());
            for (const auto& entry : value.entries) {
                std::string text;
                append_part(text, equality_key(entry.key));
                append_part(text, equality_key(entry.value));
                entries.push_back(std::move(text));
            }
            // Sorting makes the same pairs in any order produce the same text.
            std::sort(entries.begin(), entries.end());
            key += '{';
            for (const auto& entry : entries) append_part(key, entry);
            break;
        }
    }
    return key;
}

// A plain empty scalar, which kind() resolves to Null.
YamlValue YamlValue::null() { return YamlValue{}; }

// Double quotes by default, which kind() always treats as String whatever the text.
YamlValue YamlValue::string(std::string text, ScalarStyle style) {
    YamlValue value;
    value.text = std::move(text);
    value.style = style;
    return value;
}

// The first-character test skips the regexes for text that cannot be a number; ".inf" and ".nan"
// get through on their '.'.
YamlKind resolve_plain_scalar(const std::string& text) {
    if (text.empty() || text == "~" || text == "null" || text == "Null" || text == "NULL") return YamlKind::Null;
    if (text == "true" || text == "True" || text == "TRUE" || text == "false" || text == "False" || text == "FALSE")
        return YamlKind::Bool;
    const char first = text[0];
    const bool may_be_number = (first >= '0' && first <= '9') || first == '-' || first == '+' || first == '.';
    if (!may_be_number) return YamlKind::String;
    if (std::regex_match(text, core_int())) return YamlKind::Int;
    if (std::regex_match(text, core_float())) return YamlKind::Float;
    return YamlKind::String;
}

// "0123" and "true" already fail the core check. "yes" and "1_000" are core strings and are caught
// only by the older forms.
bool plain_text_changes_meaning(const std::string& text) {
    if (resolve_plain_scalar(text) != YamlKind::String) return true;
    return std::regex_match(text, older_non_strings());
}

YamlKind YamlValue::kind() const {
    switch (node) {
        case Node::Sequence:
            return YamlKind::Sequence;
        case Node::Mapping:
            return YamlKind::Mapping;
        case Node::Scalar:
            break;
    }
    // A quoted, block or tagged scalar is a String here, whatever its text or its tag says.
    if (style != ScalarStyle::Plain || !tag.empty()) return YamlKind::String;
    return resolve_plain_scalar(text);
}

bool operator==(const YamlValue& a, const YamlValue& b) {
    if (a.tag != b.tag) return false;
    const YamlKind kind = a.kind();
    if (kind != b.kind()) return false;
    switch (kind) {
        case YamlKind::Sequence:
            return a.items == b.items;
        case YamlKind::Mapping: {
            // Keys are matched by equality_key, so a key "0x1" finds a key "1".
            if (a.entries.size() != b.entries.size()) return false;
            // Keys looked up by their equality key: a large credentials mapping
            // costs no more than a pass over both sides.
            std::unordered_map<std::string, const YamlValue*> others;
            others.reserve(b.entries.size());
            for (const auto& other : b.entries) others.emplace(equality_key(other.key), &other.value);
            for (const auto& entry : a.entries) {
                const auto found = others.find(equality_key(entry.key));
                if (found == others.end() || !(entry.value == *found->second)) return false;
            }
            return true;
        }
        default:
            return scalar_equal(a, b, kind);
    }
}

}  // namespace zelk::commands::kubernetes
