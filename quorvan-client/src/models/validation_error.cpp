#include "models/validation_error.hpp"

#include <limits>

#include "json/model_reader.hpp"

namespace quorvan::models {

namespace {

// One location step is a JSON string or a 32-bit integer; any other value,
// a float or a wider integer included, matches neither.
bool read_loc_inner(json::Reader& reader, ValidationErrorLocInner& out) {
    reader.skip_whitespace();
    const int c = reader.peek();
    if (c == '"') {
        std::string text;
        if (!reader.read_string(text)) return false;
        out.value = std::move(text);
        return true;
    }
    if (c == '-' || (c >= '0' && c <= '9')) {
        json::Number number;
        if (!reader.read_number(number)) return false;
        if (number.kind == json::Number::Kind::Unsigned &&
            number.unsigned_value <= static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
            out.value = static_cast<std::int32_t>(number.unsigned_value);
            return true;
        }
        if (number.kind == json::Number::Kind::Signed &&
            number.signed_value >= std::numeric_limits<std::int32_t>::min()) {
            out.value = static_cast<std::int32_t>(number.signed_value);
            return true;
        }
    } else if (!reader.skip_value()) {
        return false;
    }
    return reader.fail_pending("data did not match any variant of untagged enum ValidationErrorLocInner");
}

bool read_loc(json::Reader& reader, void* target) {
    auto& loc = *static_cast<std::vector<ValidationErrorLocInner>*>(target);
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
        if (!read_loc_inner(reader, loc.emplace_back())) {
            if (reader.pending()) {
                reader.end_array();
                reader.fix_position();
            }
            return false;
        }
    }
    return reader.end_array();
}

constexpr json::FieldDescriptor validation_error_fields[] = {
    json::field<&ValidationError::loc>("loc", &read_loc),
    json::field<&ValidationError::msg>("msg"),
    json::field<&ValidationError::type>("type"),
};

constexpr json::FieldDescriptor http_validation_error_fields[] = {
    json::field<&HttpValidationError::detail>("detail", &validation_error_descriptor),
};

}  // namespace

const json::ModelDescriptor validation_error_descriptor = json::describe_model<ValidationError>(
    "struct ValidationError", "struct ValidationError with 3 elements", validation_error_fields);
const json::ModelDescriptor http_validation_error_descriptor = json::describe_model<HttpValidationError>(
    "struct HttpValidationError", "struct HttpValidationError with 1 element", http_validation_error_fields);

json::Decoded<HttpValidationError> decode_http_validation_error(std::string_view body) {
    return json::decode_model<HttpValidationError>(body, http_validation_error_descriptor);
}

}  // namespace quorvan::models
