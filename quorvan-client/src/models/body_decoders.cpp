/*
 * Defines every decoder named in QUORVAN_BODY_DECODERS through one shared template, which chooses
 * at compile time between reading a single model and reading a JSON array of models.
 */
#include "models/body_decoders.hpp"

#include <type_traits>

#include "json/model_reader.hpp"

namespace quorvan::models {

namespace {

template <class T>
inline constexpr bool is_list = false;
template <class T>
inline constexpr bool is_list<std::vector<T>> = true;

template <class Value>
json::Decoded<Value> decode_body(std::string_view body, const json::ModelDescriptor& descriptor,
                                 json::DecodeBudget* budget) {
    // A std::vector value type such as std::vector<ProjectModel> goes to decode_model_list with
    // ProjectModel as the element type; any other type, such as BidModel, goes to decode_model.
    if constexpr (is_list<Value>) {
        return json::decode_model_list<typename Value::value_type>(body, descriptor, budget);
    } else {
        return json::decode_model<Value>(body, descriptor, budget);
    }
}

}  // namespace

#define QUORVAN_DEFINE_BODY_DECODER(name, Value, descriptor)                                \
    json::Decoded<Value> decode_##name(std::string_view body, json::DecodeBudget* budget) { \
        return decode_body<Value>(body, descriptor, budget);                                \
    }
QUORVAN_BODY_DECODERS(QUORVAN_DEFINE_BODY_DECODER)
#undef QUORVAN_DEFINE_BODY_DECODER

}  // namespace quorvan::models
