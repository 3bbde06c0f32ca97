#pragma once
// The one generic model reader. It reads a model in either of its two JSON
// forms (an object keyed by field names, or an array of the fields in
// declared order) from the fields' descriptors, at any depth.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "json/decode_error.hpp"
#include "json/model_descriptor.hpp"
#include "json/reader.hpp"

namespace quorvan::json {

// Reads one model at the reader's position into `object` (a default-made
// instance of the described type).
bool deserialize_model(Reader& reader, const ModelDescriptor& model, void* object);
// Reads a JSON array of the model into `vector` (a std::vector of it).
bool deserialize_model_list(Reader& reader, const ModelDescriptor& model, void* vector);
// The index of the field whose key is exactly `key`, or nothing for a key
// the model does not know (its value is then skipped).
std::optional<std::size_t> match_model_field(const ModelDescriptor& model, std::string_view key) noexcept;
// Reads the value of one field (an element of the positional form, or a
// member's value in the object form) by the field's kind into `field_value`.
bool next_model_element(Reader& reader, const FieldDescriptor& field, void* field_value);

// Single values, each at the reader's position (whitespace allowed before).
bool read_text(Reader& reader, std::string& out);
bool read_int32(Reader& reader, std::int32_t& out);
bool read_boolean(Reader& reader, bool& out);
bool read_text_list(Reader& reader, std::vector<std::string>& out);
// A status enum in its string form or its one-key object form; `out` gets
// the variant's number.
bool read_enum(Reader& reader, const EnumDescriptor& enumeration, std::uint8_t& out);

// After the body's value: only whitespace may follow ("trailing characters").
bool finish_body(Reader& reader);

// Ends an array or object after a failure inside it: a failure still without
// a position (missing field, invalid length, ...) points past the closing
// bracket when one follows. Always gives false.
bool close_after_failure(Reader& reader, bool array);

// Reads a JSON array at the reader's position, calling `read_element(reader)`
// for each element; every list in the models reads the same way.
template <class ReadElement>
bool read_sequence(Reader& reader, ReadElement&& read_element) {
    reader.skip_whitespace();
    const int c = reader.peek();
    if (c == -1) return reader.fail_peek("EOF while parsing a value");
    if (c != '[') return reader.fail_invalid_type("a sequence");
    if (!reader.enter_nesting()) return false;
    reader.advance();
    bool first = true;
    bool more = false;
    for (;;) {
        if (!reader.array_step(first, more)) return false;
        if (!more) break;
        if (!read_element(reader)) return close_after_failure(reader, true);
    }
    return reader.end_array();
}

// With a budget, what the value takes is counted against it; past it the
// reading fails ("decoded value larger than ...") and `budget.exceeded()`.
template <class T>
Decoded<T> decode_model(std::string_view body, const ModelDescriptor& model, DecodeBudget* budget = nullptr) {
    Reader reader(body, budget);
    T value{};
    if (!reader.charge(sizeof(T)) || !deserialize_model(reader, model, &value) || !finish_body(reader))
        return tl::unexpected(reader.take_error());
    return value;
}

template <class T>
Decoded<std::vector<T>> decode_model_list(std::string_view body, const ModelDescriptor& model,
                                          DecodeBudget* budget = nullptr) {
    Reader reader(body, budget);
    std::vector<T> values;
    if (!deserialize_model_list(reader, model, &values) || !finish_body(reader))
        return tl::unexpected(reader.take_error());
    return values;
}

}  // namespace quorvan::json
