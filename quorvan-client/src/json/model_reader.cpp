/*
 * Reads described models from JSON through a Reader. deserialize_model takes either an object
 * keyed by field names or an array of the fields in declared order, and next_model_element reads
 * each field value by its FieldKind, recursing into deserialize_model and deserialize_model_list
 * for nested models. Every failure records the reader's first error and returns false up the
 * chain. Errors raised without an offset, such as a missing field, a duplicate field or an invalid
 * length, get their position later from close_after_failure or fix_position. A nesting level is
 * entered before a bracket is consumed and left when end_object or end_array consumes its close,
 * and finish_body runs after the top value.
 */
#include "json/model_reader.hpp"

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "support/join.hpp"

namespace quorvan::json {

// Per the header, pending() marks a failure that has no offset yet. Consuming the container's
// close lets fix_position stamp the offset just past it, so a missing field in `{"a":1}` points
// after the `}`.
bool close_after_failure(Reader& reader, bool array) {
    if (reader.pending()) {
        if (array)
            reader.end_array();
        else
            reader.end_object();
        // If the close is not there, end_object or end_array cannot replace the first error,
        // because the fail_ calls keep only the first one; the offset then falls on wherever the
        // reader stopped.
        reader.fix_position();
    }
    return false;
}

namespace {

// fail_peek sets the offset one past the current position, clamped to the text length, so at end
// of input the offset is the text's size.
bool fail_eof_value(Reader& reader) { return reader.fail_peek("EOF while parsing a value"); }

// `seen` holds one bit per field index, bit `1 << index`, for the duplicate and required checks.
// The loop stops with the closing `}` still unread, which leaves it for end_object in the caller.
bool read_object_form(Reader& reader, const ModelDescriptor& model, void* object) {
    std::uint64_t seen = 0;
    bool first = true;
    bool more = false;
    std::string scratch;
    for (;;) {
        // object_step consumes any separating comma and leaves the position on the key's opening
        // quote. `more` is false when the `}` comes next.
        if (!reader.object_step(first, more)) return false;
        if (!more) break;
        std::string_view key;
        // `key` views either the text or `scratch`, and it is used up within this iteration,
        // before `scratch` is cleared for the next key.
        if (!reader.read_string_view(scratch, key)) return false;
        const auto matched = match_model_field(model, key);
        if (!matched) {
            // A key the model does not know costs nothing: its value is skipped whole, at any
            // depth, with syntax checks but nothing stored.
            if (!reader.read_colon() || !reader.skip_value()) return false;
            continue;
        }
        const std::size_t index = *matched;
        const std::uint64_t bit = std::uint64_t{1} << index;
        // A duplicate is a pending failure with no offset. close_after_failure in
        // deserialize_model later points it past the object's `}` if that follows.
        if (seen & bit) {
            std::string message = "duplicate field `";
            message += key;
            message += '`';
            return reader.fail_pending(std::move(message));
        }
        seen |= bit;
        const FieldDescriptor& field = model.fields[index];
        // locate gives the address of this field inside `object`, which next_model_element casts
        // to the type that the field's kind implies.
        if (!reader.read_colon() || !next_model_element(reader, field, field.locate(object))) return false;
    }
    // Runs only once the `}` has been reached. For example, a required field at index 2 that never
    // appeared yields "missing field `<its key>`", positioned past the `}`.
    for (std::size_t index = 0; index < model.field_count; ++index) {
        const FieldDescriptor& field = model.fields[index];
        if (field.required && !(seen & (std::uint64_t{1} << index))) {
            std::string message = "missing field `";
            message += field.key;
            message += '`';
            return reader.fail_pending(std::move(message));
        }
    }
    return true;
}

// Reads exactly field_count elements. For a three-field model, `[1,2]` meets `]` at index 2 and
// gives "invalid length 2, expected <model.expected> with 3 elements". Extra elements are left for
// end_array, which rejects them.
bool read_positional_form(Reader& reader, const ModelDescriptor& model, void* object) {
    bool first = true;
    bool more = false;
    for (std::size_t index = 0; index < model.field_count; ++index) {
        if (!reader.array_step(first, more)) return false;
        if (!more) {
            std::string message = "invalid length ";
            message += std::to_string(index);
            message += ", expected ";
            message += model.expected;
            message += " with ";
            message += std::to_string(model.field_count);
            message += model.field_count == 1 ? " element" : " elements";
            return reader.fail_pending(std::move(message));
        }
        const FieldDescriptor& field = model.fields[index];
        if (!next_model_element(reader, field, field.locate(object))) return false;
    }
    return true;
}

// Null for an optional field: true when null was read (field stays empty).
bool read_null_if_present(Reader& reader, bool& was_null) {
    // A value that does not start with `n` is left unread for the value's own reader. Input
    // starting with `n` but not spelling "null" fails in read_ident_rest with "expected ident".
    reader.skip_whitespace();
    was_null = false;
    if (reader.peek() == -1) return fail_eof_value(reader);
    if (reader.peek() != 'n') return true;
    reader.advance();
    if (!reader.read_ident_rest("ull")) return false;
    was_null = true;
    return true;
}

template <class T, class ReadFn>
bool read_optional(Reader& reader, std::optional<T>& out, ReadFn read) {
    bool was_null = false;
    if (!read_null_if_present(reader, was_null)) return false;
    if (was_null) {
        out.reset();
        return true;
    }
    return read(reader, out.emplace());
}

// The wording follows the count: 0 gives "there are no variants", 1 gives "`a`", 2 gives "`a` or
// `b`", and 3 or more give "one of `a`, `b`, `c`".
std::string unknown_variant_message(std::string_view name, const EnumDescriptor& enumeration) {
    std::string message = "unknown variant `";
    message += name;
    message += "`, expected ";
    if (enumeration.count == 0) {
        message += "there are no variants";
        return message;
    }
    if (enumeration.count == 2) {
        message += '`';
        message += enumeration.wire_names[0];
        message += "` or `";
        message += enumeration.wire_names[1];
        message += '`';
        return message;
    }
    if (enumeration.count > 2) message += "one of ";
    std::vector<std::string> quoted;
    for (std::size_t i = 0; i < enumeration.count; ++i) {
        quoted.push_back("`" + std::string(enumeration.wire_names[i]) + "`");
    }
    message += support::join(quoted, ", ");
    return message;
}

// The variant named by the string at the reader's position.
bool read_variant_name(Reader& reader, const EnumDescriptor& enumeration, std::uint8_t& out) {
    // Matching is exact and byte for byte against wire_names, and the first match's index becomes
    // `out`.
    std::string scratch;
    std::string_view name;
    if (!reader.read_string_view(scratch, name)) return false;
    for (std::size_t i = 0; i < enumeration.count; ++i) {
        if (enumeration.wire_names[i] == name) {
            out = static_cast<std::uint8_t>(i);
            return true;
        }
    }
    // charge_quote is called with the name's length before the message is built. If it fails, its
    // failure stands instead.
    if (!reader.charge_quote(name.size())) return false;
    reader.fail_pending(unknown_variant_message(name, enumeration));
    // The unknown-variant error is positioned just after the name's closing quote.
    reader.fix_position();
    return false;
}

}  // namespace

// A linear scan in declared order returns the first field whose key matches exactly. Keys are
// compared byte for byte, with no case folding.
std::optional<std::size_t> match_model_field(const ModelDescriptor& model, std::string_view key) noexcept {
    for (std::size_t index = 0; index < model.field_count; ++index)
        if (model.fields[index].key == key) return index;
    return std::nullopt;
}

bool next_model_element(Reader& reader, const FieldDescriptor& field, void* target) {
    // `target` must point at the C++ type that matches `field.kind`, because each case casts to
    // that type without checks. A kind with no case falls out of the switch and returns false.
    switch (field.kind) {
        case FieldKind::Text:
            return read_text(reader, *static_cast<std::string*>(target));
        case FieldKind::OptionalText:
            return read_optional(reader, *static_cast<std::optional<std::string>*>(target), read_text);
        case FieldKind::Int32:
            return read_int32(reader, *static_cast<std::int32_t*>(target));
        case FieldKind::OptionalInt32:
            return read_optional(reader, *static_cast<std::optional<std::int32_t>*>(target), read_int32);
        case FieldKind::Boolean:
            return read_boolean(reader, *static_cast<bool*>(target));
        case FieldKind::TextList:
            return read_text_list(reader, *static_cast<std::vector<std::string>*>(target));
        case FieldKind::Model:
            return deserialize_model(reader, *field.model, target);
        case FieldKind::ModelList:
            return deserialize_model_list(reader, *field.model, target);
        // Unlike read_optional, null here leaves the target as it was. The list is created through
        // emplace_optional_list only when a value follows.
        case FieldKind::OptionalModelList: {
            bool was_null = false;
            if (!read_null_if_present(reader, was_null)) return false;
            if (was_null) return true;
            return deserialize_model_list(reader, *field.model, field.model->emplace_optional_list(target));
        }
        case FieldKind::Enum:
            return read_enum(reader, *field.enumeration, *static_cast<std::uint8_t*>(target));
        case FieldKind::Custom:
            return field.custom(reader, target);
    }
    return false;
}

// `{` selects the keyed form and `[` the positional form. Any other value gets an "invalid type"
// error that names what was actually found.
bool deserialize_model(Reader& reader, const ModelDescriptor& model, void* object) {
    reader.skip_whitespace();
    const int c = reader.peek();
    if (c == '{') {
        // The depth check comes before the bracket is consumed, so a "recursion limit exceeded"
        // error lands just past that bracket.
        if (!reader.enter_nesting()) return false;
        reader.advance();
        if (!read_object_form(reader, model, object)) return close_after_failure(reader, false);
        // Consuming the `}` here also leaves the nesting level entered above.
        if (!reader.end_object()) return false;
        return true;
    }
    if (c == '[') {
        if (!reader.enter_nesting()) return false;
        reader.advance();
        if (!read_positional_form(reader, model, object)) return close_after_failure(reader, true);
        if (!reader.end_array()) return false;
        return true;
    }
    if (c == -1) return fail_eof_value(reader);
    return reader.fail_invalid_type(model.expected);
}

bool deserialize_model_list(Reader& reader, const ModelDescriptor& model, void* vector) {
    // Each element is appended through the descriptor's emplace_back before it is read. A null
    // from emplace_back stops the list with false.
    return read_sequence(reader, [&](Reader& r) {
        void* element = model.emplace_back(vector, r);
        return element != nullptr && deserialize_model(r, model, element);
    });
}

bool read_text(Reader& reader, std::string& out) {
    // Only a JSON string is accepted. For example, `5` gives "invalid type: integer `5`, expected
    // a string", positioned after the number.
    reader.skip_whitespace();
    const int c = reader.peek();
    if (c == '"') return reader.read_string(out);
    if (c == -1) return fail_eof_value(reader);
    return reader.fail_invalid_type("a string");
}

// A number is read at full width first and then range-checked. For example, 3000000000 gives
// "invalid value: integer `3000000000`, expected i32" and 1.5 gives "invalid type: floating point
// `1.5`, expected i32", each positioned after the number.
bool read_int32(Reader& reader, std::int32_t& out) {
    reader.skip_whitespace();
    const int c = reader.peek();
    if (c == -1) return fail_eof_value(reader);
    // A leading `+`, `.` or other non-number byte never reaches read_number. It is described by
    // fail_invalid_type instead.
    if (c != '-' && (c < '0' || c > '9')) return reader.fail_invalid_type("i32");
    Number number;
    if (!reader.read_number(number)) return false;
    std::string problem;
    switch (number.kind) {
        case Number::Kind::Unsigned:
            if (number.unsigned_value <= static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
                out = static_cast<std::int32_t>(number.unsigned_value);
                return true;
            }
            problem = "invalid value: " + describe_unsigned(number.unsigned_value);
            break;
        case Number::Kind::Signed:
            if (number.signed_value >= std::numeric_limits<std::int32_t>::min() &&
                number.signed_value <= std::numeric_limits<std::int32_t>::max()) {
                out = static_cast<std::int32_t>(number.signed_value);
                return true;
            }
            problem = "invalid value: " + describe_signed(number.signed_value);
            break;
        case Number::Kind::Float:
            problem = "invalid type: " + describe_float(number.float_value);
            break;
    }
    problem += ", expected i32";
    reader.fail_pending(std::move(problem));
    reader.fix_position();
    return false;
}

bool read_boolean(Reader& reader, bool& out) {
    reader.skip_whitespace();
    const int c = reader.peek();
    // `out` is set before the rest of the word is checked, so a failed "tru" still leaves it true.
    if (c == 't') {
        reader.advance();
        out = true;
        return reader.read_ident_rest("rue");
    }
    if (c == 'f') {
        reader.advance();
        out = false;
        return reader.read_ident_rest("alse");
    }
    if (c == -1) return fail_eof_value(reader);
    return reader.fail_invalid_type("a boolean");
}

bool read_text_list(Reader& reader, std::vector<std::string>& out) {
    // A null from emplace_counted stops the list with false before any string is read.
    return read_sequence(reader, [&](Reader& r) {
        std::string* element = emplace_counted(r, out);
        return element != nullptr && read_text(r, *element);
    });
}

bool read_enum(Reader& reader, const EnumDescriptor& enumeration, std::uint8_t& out) {
    // Accepts a bare string such as "Active", or a one-member object such as {"Active": null},
    // whose value must be null and which must then close.
    reader.skip_whitespace();
    const int c = reader.peek();
    if (c == '"') return read_variant_name(reader, enumeration, out);
    if (c == -1) return fail_eof_value(reader);
    // Values other than a string or an object give the generic "expected value", not an "invalid
    // type" message.
    if (c != '{') return reader.fail_peek("expected value");
    // {"Variant": null}
    if (!reader.enter_nesting()) return false;
    reader.advance();
    reader.skip_whitespace();
    const int k = reader.peek();
    if (k == -1) return fail_eof_value(reader);
    if (k != '"') return reader.fail_invalid_type("variant identifier");
    if (!read_variant_name(reader, enumeration, out)) return false;
    if (!reader.read_colon()) return false;
    reader.skip_whitespace();
    const int v = reader.peek();
    if (v == -1) return fail_eof_value(reader);
    // A variant that carries data is rejected, because only a unit value (null) may follow the
    // key.
    if (v != 'n') return reader.fail_invalid_type("unit");
    reader.advance();
    if (!reader.read_ident_rest("ull")) return false;
    reader.skip_whitespace();
    const int end = reader.peek();
    if (end == '}') {
        reader.advance();
        // The object is closed by hand rather than through end_object, so the nesting level is
        // left here. A second member is reported as "expected value" at the comma.
        reader.leave_nesting();
        return true;
    }
    if (end == -1) return reader.fail_here("EOF while parsing an object");
    return reader.fail_here("expected value");
}

bool finish_body(Reader& reader) {
    // Only the four JSON whitespace bytes may follow the top value. Anything else gives "trailing
    // characters", positioned one past its first byte.
    reader.skip_whitespace();
    if (reader.peek() != -1) return reader.fail_peek("trailing characters");
    return true;
}

}  // namespace quorvan::json
