#pragma once
// A generic JSON value: what an error body holds when it is not a known
// model. Integers keep their class (non-negative, negative or float), and
// object members are ordered by the bytes of their keys.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace quorvan::models {

// A number as read: a non-negative integer, a negative integer, or a float
// (written with a fraction or an exponent, or an integer beyond 64 bits).
struct JsonNumber {
    std::variant<std::uint64_t, std::int64_t, double> value;

    bool operator==(const JsonNumber&) const = default;
};

class JsonValue;
using JsonArray = std::vector<JsonValue>;
// std::less<std::string> compares as unsigned bytes: the order the debug
// text and the writer need.
using JsonObject = std::map<std::string, JsonValue, std::less<>>;

class JsonValue {
  public:
    using Storage = std::variant<std::nullptr_t, bool, JsonNumber, std::string, JsonArray, JsonObject>;

    JsonValue() : storage_(nullptr) {}
    JsonValue(std::nullptr_t) : storage_(nullptr) {}
    JsonValue(bool b) : storage_(b) {}
    JsonValue(JsonNumber n) : storage_(n) {}
    JsonValue(std::string s) : storage_(std::move(s)) {}
    JsonValue(const char* s) : storage_(std::string(s)) {}
    JsonValue(JsonArray a) : storage_(std::move(a)) {}
    JsonValue(JsonObject o) : storage_(std::move(o)) {}

    static JsonValue unsigned_integer(std::uint64_t v) { return JsonValue(JsonNumber{v}); }
    static JsonValue signed_integer(std::int64_t v) { return JsonValue(JsonNumber{v}); }
    static JsonValue floating(double v) { return JsonValue(JsonNumber{v}); }

    bool is_null() const noexcept { return std::holds_alternative<std::nullptr_t>(storage_); }
    const bool* as_bool() const noexcept { return std::get_if<bool>(&storage_); }
    const JsonNumber* as_number() const noexcept { return std::get_if<JsonNumber>(&storage_); }
    const std::string* as_string() const noexcept { return std::get_if<std::string>(&storage_); }
    const JsonArray* as_array() const noexcept { return std::get_if<JsonArray>(&storage_); }
    const JsonObject* as_object() const noexcept { return std::get_if<JsonObject>(&storage_); }

    const Storage& storage() const noexcept { return storage_; }
    Storage& storage() noexcept { return storage_; }

    bool operator==(const JsonValue& other) const { return storage_ == other.storage_; }

  private:
    Storage storage_;
};

// "Null", "Bool(true)", "Number(1.5)", "String(\"x\")", "Array [...]",
// "Object {\"k\": ...}", on one line.
void append_debug_json_value(std::string& out, const JsonValue& value);
std::string debug_format_json_value(const JsonValue& value);
void append_debug_json_number(std::string& out, const JsonNumber& number);

}  // namespace quorvan::models
