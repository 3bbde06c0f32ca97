/*
 * Serializes a JsonValue tree and single strings as compact JSON text. append_json_text recurses
 * through arrays and objects and uses append_json_string for every string and object key. Numbers
 * go through append_debug_json_number. The write_ and json_string forms wrap the append forms in a
 * fresh string.
 */
#include "models/json_writer.hpp"

#include <cmath>

#include "models/debug_text.hpp"

namespace quorvan::models {

void append_json_string(std::string& out, std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    // The reserve covers the text plus its two quotes; escapes can still grow the string past it.
    out.reserve(out.size() + text.size() + 2);
    out += '"';
    for (const char c : text) {
        // Without the unsigned cast, a byte of 0x80 or above would be a negative char and pass the
        // below-0x20 test. As written, those bytes are copied raw, and UTF-8 is not checked.
        const auto b = static_cast<unsigned char>(c);
        switch (b) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case 8:
                out += "\\b";
                break;
            case 9:
                out += "\\t";
                break;
            case 10:
                out += "\\n";
                break;
            case 12:
                out += "\\f";
                break;
            case 13:
                out += "\\r";
                break;
            default:
                if (b < 0x20) {
                    out += "\\u00";
                    out += hex[b >> 4];
                    out += hex[b & 0xF];
                } else {
                    out += c;
                }
        }
    }
    out += '"';
}

std::string json_string(std::string_view text) {
    std::string out;
    append_json_string(out, text);
    return out;
}

void append_json_text(std::string& out, const JsonValue& value) {
    const auto& storage = value.storage();
    if (std::holds_alternative<std::nullptr_t>(storage)) {
        out += "null";
    } else if (const auto* b = std::get_if<bool>(&storage)) {
        out += *b ? "true" : "false";
    } else if (const auto* n = std::get_if<JsonNumber>(&storage)) {
        const auto* d = std::get_if<double>(&n->value);
        // Only a double can be non-finite, so an integer JsonNumber always reaches the debug
        // writer. NaN and infinities become null.
        if (d != nullptr && !std::isfinite(*d)) {
            out += "null";
        } else {
            // The debug float forms (1.0, 1e16, 1.5e-7) are valid JSON numbers.
            append_debug_json_number(out, *n);
        }
    } else if (const auto* s = std::get_if<std::string>(&storage)) {
        append_json_string(out, *s);
    } else if (const auto* a = std::get_if<JsonArray>(&storage)) {
        out += '[';
        bool first = true;
        for (const auto& element : *a) {
            if (!first) out += ',';
            first = false;
            append_json_text(out, element);
        }
        out += ']';
    } else {
        out += '{';
        bool first = true;
        // Members come out in JsonObject's own iteration order; this loop does no sorting.
        for (const auto& [key, member] : std::get<JsonObject>(storage)) {
            if (!first) out += ',';
            first = false;
            append_json_string(out, key);
            out += ':';
            append_json_text(out, member);
        }
        out += '}';
    }
}

std::string write_json_text(const JsonValue& value) {
    std::string out;
    append_json_text(out, value);
    return out;
}

}  // namespace quorvan::models
