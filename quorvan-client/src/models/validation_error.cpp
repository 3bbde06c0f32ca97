/*
 * Decodes the 422 validation body with the generic model reader. One custom field reader handles
 * loc, whose elements may be either strings or integers. decode_http_validation_error reads the
 * whole body through http_validation_error_descriptor, whose detail elements use
 * validation_error_descriptor.
 */
#include "models/validation_error.hpp"

#include <limits>

#include "json/model_reader.hpp"

namespace quorvan::models {

namespace {

// One location step is a JSON string or a 32-bit integer; any other value,
// a float or a wider integer included, matches neither.
bool read_loc_inner(json::Reader& reader, ValidationErrorLocInner& out) {
    // Whitespace is skipped first so that peek sees the value's first byte.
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
        // Unsigned numbers up to 2147483647 fit. 3000000000 does not, and falls through to the
        // mismatch.
        if (number.kind == json::Number::Kind::Unsigned &&
            number.unsigned_value <= static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
            out.value = static_cast<std::int32_t>(number.unsigned_value);
            return true;
        }
        // Signed numbers down to -2147483648 fit, so -5 is taken and -3000000000 is not.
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

// Has the field-reader signature: target points at the loc vector and is cast back here.
bool read_loc(json::Reader& reader, void* target) {
    auto& loc = *static_cast<std::vector<ValidationErrorLocInner>*>(target);
    return json::read_sequence(reader, [&](json::Reader& r) {
        // A null element from emplace_counted ends the whole sequence with failure.
        ValidationErrorLocInner* inner = json::emplace_counted(r, loc);
        return inner != nullptr && read_loc_inner(r, *inner);
    });
}

// loc uses read_loc in place of the generic list reading. msg and type are plain strings.
constexpr json::FieldDescriptor validation_error_fields[] = {
    json::field<&ValidationError::loc>("loc", &read_loc),
    json::field<&ValidationError::msg>("msg"),
    json::field<&ValidationError::type>("type"),
};

// detail is optional, and each element is read through validation_error_descriptor.
constexpr json::FieldDescriptor http_validation_error_fields[] = {
    json::field<&HttpValidationError::detail>("detail", &validation_error_descriptor),
};

}  // namespace

const json::ModelDescriptor validation_error_descriptor =
    json::describe_model<ValidationError>("struct ValidationError", validation_error_fields);
const json::ModelDescriptor http_validation_error_descriptor =
    json::describe_model<HttpValidationError>("struct HttpValidationError", http_validation_error_fields);

json::Decoded<HttpValidationError> decode_http_validation_error(std::string_view body, json::DecodeBudget* budget) {
    return json::decode_model<HttpValidationError>(body, http_validation_error_descriptor, budget);
}

}  // namespace quorvan::models
