#pragma once
// Reading a whole text as a generic JSON value, through the strict reader.
// Of two members with the same key, the later wins.

#include <string_view>

#include "json/decode_error.hpp"
#include "models/json_value.hpp"

namespace quorvan::models {

// One JSON value followed only by whitespace; at most 127 levels of arrays
// and objects. With a budget, the tree is counted against it as it is built.
json::Decoded<JsonValue> parse_json_value(std::string_view text, json::DecodeBudget* budget = nullptr);

}  // namespace quorvan::models
