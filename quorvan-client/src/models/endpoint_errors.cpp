/*
 * Reads the body of an error status as an endpoint error variant and writes the debug text of each
 * variant. The body is first parsed as a generic JSON value, and only that parse decides success
 * or failure; for endpoints that have Status422 the same text is then read again as the
 * validation-error model, and the generic value is kept when that second reading fails.
 */
#include "models/endpoint_errors.hpp"

#include "json/decode_error.hpp"
#include "models/debug_models.hpp"
#include "models/json_value_parse.hpp"

namespace quorvan::models {

tl::expected<std::variant<Status422, UnknownValue>, std::string> read_endpoint_error(std::string_view text,
                                                                                     bool try_status_422,
                                                                                     json::DecodeBudget* budget) {
    // Text that is not one JSON value reads as no variant at all; only then
    // are the variants tried, in order.
    auto value = parse_json_value(text, budget);
    // Reader failure text, which deserialize_endpoint_error passes on and decode_endpoint_error
    // turns into no entity.
    if (!value) return tl::unexpected(json::describe(value.error()));
    if (try_status_422) {
        // Second pass over the same text with the same budget, so both readings count against it
        // together.
        if (auto validation = decode_http_validation_error(text, budget)) {
            return Status422{std::move(*validation)};
        }
    }
    return UnknownValue{std::move(*value)};
}

void append_debug_status_422(std::string& out, const Status422& value) {
    out += "Status422(";
    // Renders the inner HttpValidationError through the model overloads in debug_models.
    append_debug_model(out, value.value);
    out += ')';
}

void append_debug_unknown_value(std::string& out, const UnknownValue& value) {
    out += "UnknownValue(";
    append_debug_json_value(out, value.value);
    out += ')';
}

}  // namespace quorvan::models
