/*
 * Reads JSON text into a JsonValue by recursive descent over json::Reader, which holds the
 * position, nesting depth, the recorded error and an optional decode budget. The size of each
 * value, array element and object member is charged to the reader before it is built, so a budget
 * can stop a large body early. parse_json_value accepts the text only when it is one value
 * followed by nothing but whitespace, and every failure returns the reader's recorded error.
 */
#include "models/json_value_parse.hpp"

#include "json/reader.hpp"

namespace quorvan::models {
namespace {

// Integers beyond 64 bits arrive as the float kind; any kind not listed also falls through to the
// float value.
JsonNumber to_number(const json::Number& n) {
    switch (n.kind) {
        case json::Number::Kind::Unsigned:
            return JsonNumber{n.unsigned_value};
        case json::Number::Kind::Signed:
            return JsonNumber{n.signed_value};
        case json::Number::Kind::Float:
            break;
    }
    return JsonNumber{n.float_value};
}

// The caller has only peeked the first letter: advance consumes it, then the remaining letters are
// checked, as 't' followed by "rue".
bool read_literal(json::Reader& reader, std::string_view rest) {
    reader.advance();
    return reader.read_ident_rest(rest);
}

// A member of an object as the map holds it: the key and value in a tree
// node with its colour and three links.
constexpr std::size_t object_member_bytes = sizeof(JsonObject::value_type) + 4 * sizeof(void*);

// Recursion is bounded by the reader's nesting limit.
bool read_value(json::Reader& reader, JsonValue& out) {
    reader.skip_whitespace();
    const int c = reader.peek();
    switch (c) {
        case -1:
            // -1 from peek means the input has ended.
            return reader.fail_peek("EOF while parsing a value");
        case '"': {
            std::string text;
            if (!reader.read_string(text)) return false;
            out = JsonValue(std::move(text));
            return true;
        }
        case 't':
            if (!read_literal(reader, "rue")) return false;
            out = JsonValue(true);
            return true;
        case 'f':
            if (!read_literal(reader, "alse")) return false;
            out = JsonValue(false);
            return true;
        case 'n':
            if (!read_literal(reader, "ull")) return false;
            out = JsonValue(nullptr);
            return true;
        case '[': {
            // Fails once the reader's nesting limit is reached, which is what keeps the recursion
            // bounded.
            if (!reader.enter_nesting()) return false;
            reader.advance();
            JsonArray elements;
            bool first = true;
            bool more = false;
            while (true) {
                // Reads what lies between elements and sets `more` when another one follows; false
                // means an error is already recorded.
                if (!reader.array_step(first, more)) return false;
                if (!more) break;
                // The element slot is made through emplace_counted so its size is charged first; a
                // null slot means failure.
                JsonValue* element = json::emplace_counted(reader, elements);
                if (element == nullptr || !read_value(reader, *element)) return false;
            }
            if (!reader.end_array()) return false;
            out = JsonValue(std::move(elements));
            return true;
        }
        case '{': {
            if (!reader.enter_nesting()) return false;
            reader.advance();
            JsonObject members;
            bool first = true;
            bool more = false;
            while (true) {
                if (!reader.object_step(first, more)) return false;
                if (!more) break;
                std::string key;
                if (!reader.read_string(key)) return false;
                // Each member is charged object_member_bytes, the estimated size of a map node,
                // before its value is read.
                if (!reader.charge(object_member_bytes)) return false;
                if (!reader.read_colon()) return false;
                JsonValue member;
                if (!read_value(reader, member)) return false;
                // A duplicate key keeps the last value, so {"a":1,"a":2} gives a=2, though both
                // members were charged.
                members.insert_or_assign(std::move(key), std::move(member));
            }
            if (!reader.end_object()) return false;
            out = JsonValue(std::move(members));
            return true;
        }
        default:
            // A number must start with '-' or a digit, so "+1" or ".5" fails with "expected
            // value".
            if (c == '-' || (c >= '0' && c <= '9')) {
                json::Number number;
                if (!reader.read_number(number)) return false;
                out = JsonValue(to_number(number));
                return true;
            }
            return reader.fail_peek("expected value");
    }
}

}  // namespace

json::Decoded<JsonValue> parse_json_value(std::string_view text, json::DecodeBudget* budget) {
    json::Reader reader(text, budget);
    JsonValue value;
    // The top-level value is charged too; after it only whitespace may remain, so "1 2" fails with
    // "trailing characters".
    if (reader.charge(sizeof(JsonValue)) && read_value(reader, value)) {
        reader.skip_whitespace();
        if (reader.peek() == -1) return value;
        reader.fail_peek("trailing characters");
    }
    // Reached after any failure, including the trailing check, whose fail_peek records the error
    // returned here.
    return tl::unexpected(reader.take_error());
}

}  // namespace quorvan::models
