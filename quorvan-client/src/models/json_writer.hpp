#pragma once
// Compact JSON text: the writing side of request bodies and JSON-text query
// values. No whitespace is written; texts are copied byte for byte apart
// from the escapes JSON requires.

#include <string>
#include <string_view>

#include "models/json_value.hpp"

namespace quorvan::models {

// A double quote, the text with `"`, `\` and bytes below 32 escaped
// (\b \t \n \f \r, else \u00xx), a double quote.
void append_json_string(std::string& out, std::string_view text);
std::string json_string(std::string_view text);

// Objects with their keys in byte order, floats in their shortest form;
// a float that is not finite is written as null.
void append_json_text(std::string& out, const JsonValue& value);
std::string write_json_text(const JsonValue& value);

}  // namespace quorvan::models
