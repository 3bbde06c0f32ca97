/*
 * Percent-encodes text byte by byte in the form style, either as one path parameter or as the keys
 * and values of a query; QueryBuilder keeps the encoded pairs joined by "&" and adds the leading
 * "?" only when its text is asked for.
 */
#include "http/form_encoding.hpp"

namespace quorvan::http {
namespace {

bool unreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '*' || c == '-' ||
           c == '.' || c == '_';
}

void append_encoded(std::string& out, std::string_view text) {
    static constexpr char hex[] = "0123456789ABCDEF";
    for (unsigned char c : text) {
        if (unreserved(c)) {
            out += static_cast<char>(c);
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            // Each byte gives two digits, high nibble first: 0xE9 becomes "%E9", and "/" (0x2F)
            // becomes "%2F".
            out += hex[c >> 4];
            out += hex[c & 0x0F];
        }
    }
}

}  // namespace

std::string encode_path_parameter(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    append_encoded(out, text);
    return out;
}

void QueryBuilder::add(std::string_view key, std::string_view value) {
    if (!pairs_.empty()) pairs_ += '&';
    append_encoded(pairs_, key);
    pairs_ += '=';
    append_encoded(pairs_, value);
}

std::string QueryBuilder::text() const {
    // Every added pair leaves at least its "=", so empty means none.
    if (pairs_.empty()) return {};
    return "?" + pairs_;
}

}  // namespace quorvan::http
