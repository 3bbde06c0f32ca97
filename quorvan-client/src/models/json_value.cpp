/*
 * Writes the one-line debug text of a generic JSON value, recursing through arrays and objects.
 * Numbers keep the class they were read with, strings and object keys go through
 * append_debug_quoted, and object members come out in the map's byte order of keys, so the same
 * value always gives the same text.
 */
#include "models/json_value.hpp"

#include "models/debug_text.hpp"

namespace quorvan::models {

void append_debug_json_number(std::string& out, const JsonNumber& number) {
    // Integers print as plain decimal and only floats use the float form, so a read 2 shows as
    // Number(2) while 2.0 shows as Number(2.0).
    if (const auto* u = std::get_if<std::uint64_t>(&number.value)) {
        out += std::to_string(*u);
    } else if (const auto* i = std::get_if<std::int64_t>(&number.value)) {
        out += std::to_string(*i);
    } else {
        append_debug_float(out, std::get<double>(number.value));
    }
}

void append_debug_json_value(std::string& out, const JsonValue& value) {
    const auto& storage = value.storage();
    // Alternatives are checked in order; whatever is none of the first five is taken as the
    // object.
    if (std::holds_alternative<std::nullptr_t>(storage)) {
        out += "Null";
    } else if (const auto* b = std::get_if<bool>(&storage)) {
        out += *b ? "Bool(true)" : "Bool(false)";
    } else if (const auto* n = std::get_if<JsonNumber>(&storage)) {
        out += "Number(";
        append_debug_json_number(out, *n);
        out += ')';
    } else if (const auto* s = std::get_if<std::string>(&storage)) {
        out += "String(";
        append_debug_quoted(out, *s);
        out += ')';
    } else if (const auto* a = std::get_if<JsonArray>(&storage)) {
        out += "Array [";
        bool first = true;
        for (const auto& element : *a) {
            if (!first) out += ", ";
            first = false;
            append_debug_json_value(out, element);
        }
        out += ']';
    } else {
        // An empty object gives "Object {}" and an empty array "Array []"; members are separated
        // by ", ".
        out += "Object {";
        bool first = true;
        // Map order, not input order: {"b":1,"a":2} prints the "a" member first.
        for (const auto& [key, member] : std::get<JsonObject>(storage)) {
            if (!first) out += ", ";
            first = false;
            append_debug_quoted(out, key);
            out += ": ";
            append_debug_json_value(out, member);
        }
        out += '}';
    }
}

std::string debug_format_json_value(const JsonValue& value) {
    std::string out;
    append_debug_json_value(out, value);
    return out;
}

}  // namespace quorvan::models
