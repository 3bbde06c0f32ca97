#pragma once
// A generic YAML node as the composer builds it and the emitter writes it.
// A scalar keeps its text as read and its style, so a value written back
// means the same to every other reader; a sequence keeps its items and a
// mapping its entries in the order read.

#include <cstddef>
#include <string>
#include <vector>

namespace zelk::yaml {

enum class ScalarStyle { Plain, SingleQuoted, DoubleQuoted, Literal, Folded };

// What a node means once its scalar text is resolved (YAML 1.2 core schema
// for plain scalars; quoted and block scalars are strings).
enum class Kind { Null, Bool, Int, Float, String, Sequence, Mapping };

struct Entry;

// `tag` is the explicit tag, empty when the node had none.
struct Value {
    enum class Node { Scalar, Sequence, Mapping };
    Node node = Node::Scalar;
    std::string tag;
    std::string text;
    ScalarStyle style = ScalarStyle::Plain;
    std::vector<Value> items;
    std::vector<Entry> entries;
    // Where the node began (1-based), for error messages; not part of equality.
    std::size_t line = 0;
    std::size_t column = 0;

    static Value null();
    static Value string(std::string text, ScalarStyle style = ScalarStyle::DoubleQuoted);

    Kind kind() const;
    bool is_empty_plain() const { return node == Node::Scalar && style == ScalarStyle::Plain && text.empty(); }
    // A scalar that reads as null ("", "~", "null", ... plain and untagged).
    bool is_null() const { return node == Node::Scalar && kind() == Kind::Null; }
};

struct Entry {
    Value key;
    Value value;
};

// Exact semantic equality: same kind and value (numbers by value, two NaNs
// equal), sequences item by item, mappings by key regardless of entry order,
// tags equal. Scalar style and spelling do not matter.
bool operator==(const Value& a, const Value& b);

// A text that two values share exactly when they are equal under ==, so
// that the keys of a large mapping can be checked for repeats by sorting
// or hashing instead of comparing every pair.
std::string equality_key(const Value& value);

}  // namespace zelk::yaml
