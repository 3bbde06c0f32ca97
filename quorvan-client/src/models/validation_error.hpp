#pragma once
// The platform's validation-error body (the 422 answer) and its elements.
// Read with the same generic model reader as every other model.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "json/decode_error.hpp"
#include "json/model_descriptor.hpp"

namespace quorvan::models {

// One step of a validation error's location: a name or an index.
struct ValidationErrorLocInner {
    std::variant<std::string, std::int32_t> value;

    bool is_string() const noexcept { return value.index() == 0; }
    bool operator==(const ValidationErrorLocInner&) const = default;
};

struct ValidationError {
    std::vector<ValidationErrorLocInner> loc;
    std::string msg;
    std::string type;

    bool operator==(const ValidationError&) const = default;
};

struct HttpValidationError {
    std::optional<std::vector<ValidationError>> detail;

    bool operator==(const HttpValidationError&) const = default;
};

extern const json::ModelDescriptor validation_error_descriptor;
extern const json::ModelDescriptor http_validation_error_descriptor;

// Reads a whole body as an HttpValidationError (whitespace may follow).
json::Decoded<HttpValidationError> decode_http_validation_error(std::string_view body,
                                                                json::DecodeBudget* budget = nullptr);

}  // namespace quorvan::models
