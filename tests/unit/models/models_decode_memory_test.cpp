// What a decoding counts against its budget, held against what the decoded
// value really keeps on the heap: every body decoder and every endpoint's
// error, over bodies with many elements of every kind their models hold. A
// field kind, a reader or a decoder that builds without counting keeps more
// than it counted.
#include <gtest/gtest.h>

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "json/decode_error.hpp"
#include "json/model_descriptor.hpp"
#include "live_allocations.hpp"
#include "models/body_decoders.hpp"
#include "models/endpoint_errors.hpp"
#include "models/json_value_parse.hpp"
#include "models/validation_error.hpp"

namespace quorvan::models {
namespace {

using testing::live_heap_bytes;

// Every list holds this many elements, a number that leaves its buffer with
// room to spare.
constexpr std::size_t elements = 100;

// Bodies that give every field a value, every list `elements` of them, and
// texts in each form the reader builds apart: held inside the string, long
// enough for a buffer of their own, copied whole from the body or built as
// their escapes are resolved.
class BodyWriter {
  public:
    std::string text() {
        switch (written_++ % 4) {
            case 0:
                return R"("")";
            case 1:
                return R"("short")";
            case 2:
                return '"' + std::string(40 + written_ % 7, 'x') + '"';
            default:
                return '"' + std::string(30 + written_ % 5, 'y') + R"(\n\u00e9\"q)" + std::string(20, 'z') + '"';
        }
    }

    template <class Element>
    std::string list(Element&& element) {
        std::string out = "[";
        for (std::size_t i = 0; i < elements; ++i) {
            if (i > 0) out += ',';
            out += element();
        }
        return out + ']';
    }

    std::string model(const json::ModelDescriptor& model) {
        std::string out = "{";
        for (std::size_t i = 0; i < model.field_count; ++i) {
            if (i > 0) out += ',';
            out += '"' + std::string(model.fields[i].key) + "\":" + value(model.fields[i]);
        }
        return out + '}';
    }

    std::string value(const json::FieldDescriptor& field) {
        switch (field.kind) {
            case json::FieldKind::Text:
            case json::FieldKind::OptionalText:
                return text();
            case json::FieldKind::Int32:
            case json::FieldKind::OptionalInt32:
                return std::to_string(written_++);
            case json::FieldKind::Boolean:
                return written_++ % 2 == 0 ? "true" : "false";
            case json::FieldKind::TextList:
                return list([this] { return text(); });
            case json::FieldKind::Model:
                return model(*field.model);
            case json::FieldKind::ModelList:
            case json::FieldKind::OptionalModelList:
                return list([this, &field] { return model(*field.model); });
            case json::FieldKind::Enum: {
                const auto& names = *field.enumeration;
                return '"' + std::string(names.wire_names[written_++ % names.count]) + '"';
            }
            case json::FieldKind::Custom:
                break;
        }
        ADD_FAILURE() << "no body for the field " << field.key << ": give its kind a value here";
        return "null";
    }

    // A generic value: objects whose members hold every kind of value, keys
    // short and long.
    std::string any_value() {
        return list([this] {
            return R"({"a":0,"a key long enough for a buffer of its own":)" + text() + R"(,"text":)" + text() +
                   R"(,"numbers":[1,-2,3.5e3],"flags":[true,false,null],"nested":{"texts":[)" + text() + ',' + text() +
                   R"(],"empty":{},"none":[]}})";
        });
    }

    // A validation error with many entries, each located by texts and indexes.
    std::string validation_error() {
        return R"({"detail":)" + list([this] {
                   return R"({"loc":["body",)" + std::to_string(written_++) + ',' + text() + R"(],"msg":)" + text() +
                          R"(,"type":)" + text() + '}';
               }) +
               '}';
    }

  private:
    std::size_t written_ = 0;
};

template <class Value>
inline constexpr bool is_list = false;
template <class Model>
inline constexpr bool is_list<std::vector<Model>> = true;

template <class Value>
std::string body_of(BodyWriter& writer, const json::ModelDescriptor& descriptor) {
    if constexpr (is_list<Value>) {
        return writer.list([&] { return writer.model(descriptor); });
    } else {
        return writer.model(descriptor);
    }
}

// Every body decoder's body, by the decoder's name.
std::map<std::string_view, std::string> decoder_bodies() {
    BodyWriter writer;
    std::map<std::string_view, std::string> bodies;
#define QUORVAN_BODY_OF_DECODER(name, Value, descriptor) bodies.emplace(#name, body_of<Value>(writer, descriptor));
    QUORVAN_BODY_DECODERS(QUORVAN_BODY_OF_DECODER)
#undef QUORVAN_BODY_OF_DECODER
    return bodies;
}

struct Held {
    bool decoded = false;
    std::size_t counted = 0;  // the budget's `used`
    std::size_t kept = 0;     // heap bytes the value holds
};

// `decode(body, budget)` gives a value that converts to true when it holds
// one.
template <class Decode>
Held decode_held(Decode&& decode, std::string_view body) {
    json::DecodeBudget budget;
    const std::size_t before = live_heap_bytes();
    const auto value = decode(body, &budget);
    return Held{static_cast<bool>(value), budget.used, live_heap_bytes() - before};
}

// What a value keeps may not pass what was counted for it, and what was
// counted stays within `factor` times what is kept: a value read once is
// counted as it is built, while an error body that reads as a validation
// error was read as a generic value first, and that reading, some three times
// the model, was counted too.
void expect_counted(const Held& held, std::string_view body, std::size_t factor) {
    ASSERT_TRUE(held.decoded) << body.substr(0, 200);
    EXPECT_GE(held.counted, held.kept);
    EXPECT_LE(held.counted, factor * held.kept);
}

TEST(DecodeMemory, EveryBodyDecoderCountsWhatItsValueKeeps) {
    const auto bodies = decoder_bodies();
    for_each_body_decoder([&](std::string_view name, auto decode) {
        SCOPED_TRACE(name);
        const std::string& body = bodies.at(name);
        expect_counted(decode_held(decode, body), body, 2);
    });
}

// An error body is read as a generic value and, on the endpoints that can
// answer 422, as a validation error too: each reading on its own, then every
// endpoint's error as a whole.
TEST(DecodeMemory, EveryEndpointErrorCountsWhatItsEntityKeeps) {
    BodyWriter writer;
    const std::string any_value = writer.any_value();
    const std::string validation_error = writer.validation_error();
    expect_counted(decode_held(&parse_json_value, any_value), any_value, 2);
    expect_counted(decode_held(&parse_json_value, validation_error), validation_error, 2);
    expect_counted(decode_held(&decode_http_validation_error, validation_error), validation_error, 2);

    const struct {
        const std::string& text;
        std::size_t factor;
    } bodies[] = {{any_value, 2}, {validation_error, 4}};
    for_each_endpoint_error([&](auto type) {
        using Error = typename decltype(type)::type;
        SCOPED_TRACE(Error::name);
        auto decode = [](std::string_view text, json::DecodeBudget* budget) {
            return decode_endpoint_error<Error>(text, budget);
        };
        for (const auto& body : bodies) expect_counted(decode_held(decode, body.text), body.text, body.factor);
    });
}

}  // namespace
}  // namespace quorvan::models
