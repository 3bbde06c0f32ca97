/*
 * Reads keys and values the way kubectl's older YAML reader does: merge keys by tag or text,
 * !!binary strings decoded from base64, and nulls by tag.
 */
#include "yaml/key_reading.hpp"

#include <string_view>

#include "yaml/scalar_resolution.hpp"

namespace zelk::yaml {

namespace {

constexpr std::string_view kMergeTag = "tag:yaml.org,2002:merge";
constexpr std::string_view kBinaryTag = "tag:yaml.org,2002:binary";
constexpr std::string_view kNullTag = "tag:yaml.org,2002:null";

// Six bits of a base64 digit; -1 for anything else.
int base64_digit(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::optional<std::string> base64_decoded(std::string_view text) {
    std::string bytes;
    unsigned bits = 0;
    int held = 0;
    bool padded = false;
    for (const char c : text) {
        if (is_space(c)) continue;
        if (c == '=') {
            padded = true;
            continue;
        }
        const int digit = base64_digit(c);
        // A digit after any "=" or a character outside the alphabet makes the text not base64.
        if (digit < 0 || padded) return std::nullopt;
        // Digits add six bits at a time, and each time eight are held a byte goes out, so two
        // digits give one byte and keep four bits. Only the low bits are read, so bits overflowing
        // at the top does no harm.
        bits = (bits << 6) | static_cast<unsigned>(digit);
        held += 6;
        if (held >= 8) {
            held -= 8;
            bytes.push_back(static_cast<char>((bits >> held) & 0xffu));
        }
    }
    return bytes;
}

}  // namespace

bool is_merge_key(const Value& key) {
    // The merge tag alone is enough, whatever kind of node bears it.
    if (key.tag == kMergeTag) return true;
    return key.node == Value::Node::Scalar && key.text == "<<";
}

std::optional<std::string> string_as_read(const Value& scalar) {
    if (scalar.node != Value::Node::Scalar) return std::nullopt;
    if (scalar.tag == kBinaryTag) return base64_decoded(scalar.text);
    return scalar.text;
}

bool null_as_read(const Value& value) {
    if (value.is_null()) return true;
    return value.node == Value::Node::Scalar && value.tag == kNullTag && resolve_plain_scalar(value.text) == Kind::Null;
}

}  // namespace zelk::yaml
