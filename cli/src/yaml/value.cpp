/*
 * Decides whether two YAML values mean the same thing, and builds a text key that operator== uses
 * to find mapping keys. Both rely on Value::kind: a plain, untagged scalar is resolved through
 * resolve_plain_scalar, and any other scalar counts as a string. Scalars are then compared by
 * number, by the truth of a bool, or by text, so a change to scalar_equal needs the same change in
 * equality_key.
 */
#include "yaml/value.hpp"

#include <algorithm>
#include <cmath>
#include <string_view>

#include <fmt/format.h>

#include "util/keyed_string_hash.hpp"
#include "yaml/scalar_resolution.hpp"

namespace zelk::yaml {

namespace {

// Only called for Kind::Bool text, which is never empty. The core-schema true spellings (true,
// True, TRUE) start with t or T, and every false spelling starts with f or F.
bool is_true(const Value& value) { return value.text[0] == 't' || value.text[0] == 'T'; }

// Both values have already been found to have this kind. An integer too large for __int128 matches
// only the same spelling, while fitting ones match by value, so "0x1F" equals "31". Floats compare
// as doubles, so -0.0 equals 0.0.
bool scalar_equal(const Value& a, const Value& b, Kind kind) {
    switch (kind) {
        case Kind::Null:
            return true;
        case Kind::Bool:
            return is_true(a) == is_true(b);
        case Kind::Int: {
            const auto x = core_int_value(a.text);
            const auto y = core_int_value(b.text);
            if (x && y) return *x == *y;
            return a.text == b.text;
        }
        case Kind::Float: {
            const double x = core_float_value(a.text);
            const double y = core_float_value(b.text);
            // Under IEEE rules NaN never equals NaN, so two .nan texts would otherwise differ.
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
    // The length prefix keeps part boundaries apart: "a" then ":b" gives "1:a2::b", while "a:"
    // then "b" gives "2:a:1:b".
    out += std::to_string(part.size());
    out += ':';
    out += part;
}

// Negating through the unsigned type avoids overflow on the most negative __int128. The do-while
// makes zero give "0". Example: -305 has magnitude 305, the digits are put in front one by one as
// 5, 0, 3, and the result is "-305".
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

// Starts with the length-prefixed tag and then a kind marker, so values with different tags or
// kinds never share a key.
std::string equality_key(const Value& value) {
    std::string key;
    append_part(key, value.tag);
    switch (value.kind()) {
        case Kind::Null:
            key += 'n';
            break;
        case Kind::Bool:
            key += is_true(value) ? "b1" : "b0";
            break;
        // Marker 'i' holds the decimal value, so "0x1F" and "31" both give "i31". Marker 'I' holds
        // raw text and cannot collide with an 'i' key.
        case Kind::Int:
            // Whole numbers too large to hold compare by their text, as == does.
            if (const auto number = core_int_value(value.text)) {
                key += 'i';
                key += int_text(*number);
            } else {
                key += 'I';
                key += value.text;
            }
            break;
        case Kind::Float: {
            const double number = core_float_value(value.text);
            key += 'f';
            if (std::isnan(number)) {
                key += "nan";
            } else {
                // Shortest text that reads back as the same double; -0 equals 0.
                key += fmt::format("{}", number == 0.0 ? 0.0 : number);
            }
            break;
        }
        case Kind::String:
            key += 's';
            key += value.text;
            break;
        case Kind::Sequence:
            key += '[';
            // Each item's own key is length-prefixed, so [["a"],"b"] and [["a","b"]] give
            // different keys.
            for (const auto& item : value.items) append_part(key, equality_key(item));
            break;
        case Kind::Mapping: {
            // Entry order does not matter to ==.
            std::vector<std::string> entries;
            entries.reserve(value.entries.size());
            for (const auto& entry : value.entries) {
                std::string text;
                append_part(text, equality_key(entry.key));
                append_part(text, equality_key(entry.value));
                entries.push_back(std::move(text));
            }
            // Sorting the finished entry texts makes the key the same for any order in which the
            // entries were read.
            std::sort(entries.begin(), entries.end());
            key += '{';
            for (const auto& entry : entries) append_part(key, entry);
            break;
        }
    }
    return key;
}

Value Value::null() { return Value{}; }

Value Value::string(std::string text, ScalarStyle style) {
    Value value;
    value.text = std::move(text);
    value.style = style;
    return value;
}

// A tag or a quoted or block style always makes a scalar a String, so a plain 5 is Int but a
// quoted "5" is String.
Kind Value::kind() const {
    switch (node) {
        case Node::Sequence:
            return Kind::Sequence;
        case Node::Mapping:
            return Kind::Mapping;
        case Node::Scalar:
            break;
    }
    if (style != ScalarStyle::Plain || !tag.empty()) return Kind::String;
    return resolve_plain_scalar(text);
}

// Tags are compared first, then the resolved kinds. Sequences compare through vector ==, which
// calls this function again for each item.
bool operator==(const Value& a, const Value& b) {
    if (a.tag != b.tag) return false;
    const Kind kind = a.kind();
    if (kind != b.kind()) return false;
    switch (kind) {
        case Kind::Sequence:
            return a.items == b.items;
        case Kind::Mapping: {
            if (a.entries.size() != b.entries.size()) return false;
            // Keys looked up by their equality key: a large credentials mapping
            // costs no more than a pass over both sides.
            util::TextMap<const Value*> others;
            others.reserve(b.entries.size());
            // Each of b's keys is stored under its equality key, so each key of a is found by one
            // hash lookup instead of a scan of b.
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

}  // namespace zelk::yaml
