#pragma once
// The kubeconfig document as `k8s update-kubeconfig` sees it: typed fields
// for what it reads or changes (names, servers, certificate data, a
// context's cluster/user/namespace, the current context) and everything else
// carried through untouched as generic YAML values. A generic value keeps its
// scalars' text and quoting as read, so writing it back changes nothing that
// another YAML reader (kubectl's among them) might read differently.

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zelk::commands::kubernetes {

enum class ScalarStyle { Plain, SingleQuoted, DoubleQuoted, Literal, Folded };

// What a node means once its scalar text is resolved (YAML 1.2 core schema
// for plain scalars; quoted and block scalars are strings).
enum class YamlKind { Null, Bool, Int, Float, String, Sequence, Mapping };

struct YamlEntry;

// A generic YAML node. A scalar holds its text as read and its style; a
// sequence its items; a mapping its entries in the order read. `tag` is the
// explicit tag, empty when the node had none.
struct YamlValue {
    enum class Node { Scalar, Sequence, Mapping };
    Node node = Node::Scalar;
    std::string tag;
    std::string text;
    ScalarStyle style = ScalarStyle::Plain;
    std::vector<YamlValue> items;
    std::vector<YamlEntry> entries;
    // Where the node began (1-based), for error messages; not part of equality.
    std::size_t line = 0;
    std::size_t column = 0;

    static YamlValue null();
    static YamlValue string(std::string text, ScalarStyle style = ScalarStyle::DoubleQuoted);

    YamlKind kind() const;
    bool is_empty_plain() const { return node == Node::Scalar && style == ScalarStyle::Plain && text.empty(); }
};

struct YamlEntry {
    YamlValue key;
    YamlValue value;
};

// Exact semantic equality: same kind and value (numbers by value, two NaNs
// equal), sequences item by item, mappings by key regardless of entry order,
// tags equal. Scalar style and spelling do not matter.
bool operator==(const YamlValue& a, const YamlValue& b);

// A text that two values share exactly when they are equal under ==, so
// that the keys of a large mapping can be checked for repeats by sorting
// or hashing instead of comparing every pair.
std::string equality_key(const YamlValue& value);

// How a plain scalar of this text resolves.
YamlKind resolve_plain_scalar(const std::string& text);

// Whether `text` written plain would read back as anything but this string,
// also under the older YAML rules that kubectl's reader follows (yes/no,
// on/off, 0123, 1_000, ...). Such strings must be quoted.
bool plain_text_changes_meaning(const std::string& text);

// Keys in ascending byte order.
using ExtraMap = std::map<std::string, YamlValue>;

struct ClusterData {
    std::string server;
    std::optional<std::string> certificate_authority_data;
    ExtraMap extra;
    friend bool operator==(const ClusterData&, const ClusterData&) = default;
};

struct ClusterEntry {
    std::string name;
    ClusterData cluster;
    friend bool operator==(const ClusterEntry&, const ClusterEntry&) = default;
};

struct ContextData {
    std::string cluster;
    std::string user;
    std::optional<std::string> namespace_;
    ExtraMap extra;
    friend bool operator==(const ContextData&, const ContextData&) = default;
};

struct ContextEntry {
    std::string name;
    ContextData context;
    friend bool operator==(const ContextEntry&, const ContextEntry&) = default;
};

struct UserEntry {
    std::string name;
    YamlValue user;
    friend bool operator==(const UserEntry&, const UserEntry&) = default;
};

struct KubeConfig {
    std::string api_version;
    std::string kind;
    std::vector<ClusterEntry> clusters;
    std::vector<ContextEntry> contexts;
    std::vector<UserEntry> users;
    std::string current_context;
    ExtraMap extra;
    friend bool operator==(const KubeConfig&, const KubeConfig&) = default;
};

}  // namespace zelk::commands::kubernetes
