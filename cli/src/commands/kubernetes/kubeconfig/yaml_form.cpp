#include "commands/kubernetes/kubeconfig/yaml_form.hpp"

#include <optional>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "support/expected.hpp"
#include "yaml/emitter.hpp"
#include "yaml/equality_classes.hpp"
#include "yaml/key_reading.hpp"

namespace zelk::commands::kubernetes {

namespace {

std::string join_path(const std::string& path, std::string_view key) {
    return path.empty() ? std::string(key) : fmt::format("{}.{}", path, key);
}

CommandError error_at(const yaml::Value& node, const std::string& path, const std::string& message) {
    if (path.empty()) return CommandError(fmt::format("{} at line {} column {}", message, node.line, node.column));
    return CommandError(fmt::format("{}: {} at line {} column {}", path, message, node.line, node.column));
}

std::string describe(const yaml::Value& node) {
    switch (node.kind()) {
        case yaml::Kind::Null:
            return "unit value";
        case yaml::Kind::Bool:
            return fmt::format("boolean `{}`", node.text[0] == 't' || node.text[0] == 'T' ? "true" : "false");
        case yaml::Kind::Int:
            return fmt::format("integer `{}`", node.text);
        case yaml::Kind::Float:
            return fmt::format("floating point `{}`", node.text);
        case yaml::Kind::String:
            return fmt::format("string \"{}\"", node.text);
        case yaml::Kind::Sequence:
            return "sequence";
        case yaml::Kind::Mapping:
            return "map";
    }
    return "value";
}

tl::unexpected<CommandError> invalid_type(const yaml::Value& node, const std::string& path, std::string_view expected) {
    return tl::unexpected(error_at(node, path, fmt::format("invalid type: {}, expected {}", describe(node), expected)));
}

// How a string field's null reads. The user's own files and kubectl's
// output keep the text as written (`null` is the text "null"): kubectl reads
// those files itself. A fetched file is written back for kubectl, so its
// fields take what kubectl reads there: any null, also one tagged `!!null`
// in quotes, is a field left out, never the text of its spelling.
enum class Nulls { AsText, AsKubectl };

// A string field: the empty text where kubectl's reading finds a null.
Result<std::string> read_string(const yaml::Value& node, const std::string& path, Nulls nulls) {
    if (node.node != yaml::Value::Node::Scalar) return invalid_type(node, path, "a string");
    if (nulls == Nulls::AsKubectl && yaml::null_as_read(node)) return std::string();
    return node.text;
}

// An optional string field: absent for a null, which as text means a plain
// null spelling only.
Result<std::optional<std::string>> read_optional_string(const yaml::Value& node, const std::string& path, Nulls nulls) {
    if (node.node != yaml::Value::Node::Scalar) return invalid_type(node, path, "a string");
    if (nulls == Nulls::AsKubectl ? yaml::null_as_read(node) : node.is_null()) return std::optional<std::string>{};
    return std::optional<std::string>(node.text);
}

// `read` with the document's reading of nulls bound, as `read_field` calls it.
template <auto read>
auto with_nulls(Nulls nulls) {
    return [nulls](const yaml::Value& node, const std::string& path) { return read(node, path, nulls); };
}

// Which mapping last held a key of each class, so that a repeated key is
// found without hashing or comparing keys again.
struct KeySeen {
    const yaml::EqualityClasses& classes;
    std::vector<std::size_t> last_mapping;
    std::size_t mappings = 0;
};

// No mapping anywhere in the value holds one key twice.
Result<void> check_value(const yaml::Value& node, const std::string& path, KeySeen& seen) {
    if (node.node == yaml::Value::Node::Mapping) {
        const std::size_t mapping = ++seen.mappings;
        for (const auto& entry : node.entries) {
            auto& last = seen.last_mapping[seen.classes.of(entry.key)];
            if (last == mapping) {
                return tl::unexpected(
                    error_at(entry.key, path, fmt::format("duplicate entry with key {}", describe(entry.key))));
            }
            last = mapping;
        }
    }
    for (const auto& item : node.items) {
        ZELK_TRY(check_value(item, path, seen));
    }
    for (const auto& entry : node.entries) {
        ZELK_TRY(check_value(entry.key, path, seen));
        ZELK_TRY(check_value(entry.value, path, seen));
    }
    return {};
}

// A generic value: kept whole once it is known to hold no repeated keys.
// Keys are told apart by their classes under ==, found once for the whole
// value: a key nested in keys is not read again for every level above it.
Result<yaml::Value> read_value(const yaml::Value& node, const std::string& path) {
    const yaml::EqualityClasses classes(node);
    KeySeen seen{classes, std::vector<std::size_t>(classes.count(), 0)};
    ZELK_TRY(check_value(node, path, seen));
    return node;
}

// Visits the keys of a record's mapping in document order. An empty value
// reads as a mapping without keys; any other non-mapping is a type error.
template <class OnKey>
Result<void> visit_record(const yaml::Value& node, const std::string& path, std::string_view expected, OnKey on_key) {
    if (node.node == yaml::Value::Node::Scalar && node.is_empty_plain() && node.tag.empty()) return {};
    if (node.node != yaml::Value::Node::Mapping) return invalid_type(node, path, expected);
    for (const auto& entry : node.entries) {
        if (entry.key.node != yaml::Value::Node::Scalar) return invalid_type(entry.key, path, "field identifier");
        ZELK_TRY(on_key(entry.key.text, entry.value));
    }
    return {};
}

Result<void> first_time(bool& seen, const yaml::Value& node, const std::string& path, std::string_view key) {
    if (seen) return tl::unexpected(error_at(node, path, fmt::format("duplicate field `{}`", key)));
    seen = true;
    return {};
}

// One typed field of a record: read by `read` into `target`, refused when
// the mapping names it a second time.
template <class Target, class Read>
Result<void> read_field(bool& seen, const yaml::Value& value, const std::string& path, std::string_view key,
                        Target& target, Read read) {
    ZELK_TRY(first_time(seen, value, path, key));
    ZELK_TRY_ASSIGN(auto read_value, read(value, join_path(path, key)));
    target = std::move(read_value);
    return {};
}

template <class Entry, Result<Entry> (*read_entry)(const yaml::Value&, const std::string&, Nulls)>
Result<std::vector<Entry>> read_list(const yaml::Value& node, const std::string& path, Nulls nulls) {
    std::vector<Entry> list;
    // kubectl writes an empty list as `null`.
    if (node.is_null()) return list;
    if (node.node != yaml::Value::Node::Sequence) return invalid_type(node, path, "a sequence");
    list.reserve(node.items.size());
    for (std::size_t i = 0; i < node.items.size(); ++i) {
        ZELK_TRY_ASSIGN(auto entry, read_entry(node.items[i], fmt::format("{}[{}]", path, i), nulls));
        list.push_back(std::move(entry));
    }
    return list;
}

// Held extra pairs go into the map in document order; a later key wins.
Result<void> hold_extra(ExtraMap& extra, const std::string& key, const yaml::Value& value, const std::string& path) {
    ZELK_TRY_ASSIGN(auto read, read_value(value, join_path(path, key)));
    extra.insert_or_assign(key, std::move(read));
    return {};
}

// A key that an entry lacks reads as kubectl reads it, as the empty text
// or an empty body (a user's as null): kubectl lists such an entry and
// keeps it, so a user's file holding one must not stop an update. Only a
// key given twice or a value of the wrong kind is refused.
Result<ClusterData> read_cluster_data(const yaml::Value& node, const std::string& path, Nulls nulls) {
    ClusterData data;
    bool seen_server = false, seen_ca = false;
    const auto on_key = [&](const std::string& key, const yaml::Value& value) -> Result<void> {
        // A server that kubectl reads as null it takes as left out, the empty
        // text, in every file: the check for a missing server then finds it.
        if (key == "server")
            return read_field(seen_server, value, path, key, data.server, with_nulls<read_string>(Nulls::AsKubectl));
        if (key == "certificate-authority-data")
            return read_field(seen_ca, value, path, key, data.certificate_authority_data,
                              with_nulls<read_optional_string>(nulls));
        return hold_extra(data.extra, key, value, path);
    };
    ZELK_TRY(visit_record(node, path, "struct ClusterData", on_key));
    return data;
}

Result<ContextData> read_context_data(const yaml::Value& node, const std::string& path, Nulls nulls) {
    ContextData data;
    bool seen_cluster = false, seen_user = false, seen_namespace = false;
    const auto string = with_nulls<read_string>(nulls);
    const auto on_key = [&](const std::string& key, const yaml::Value& value) -> Result<void> {
        if (key == "cluster") return read_field(seen_cluster, value, path, key, data.cluster, string);
        if (key == "user") return read_field(seen_user, value, path, key, data.user, string);
        if (key == "namespace")
            return read_field(seen_namespace, value, path, key, data.namespace_,
                              with_nulls<read_optional_string>(nulls));
        return hold_extra(data.extra, key, value, path);
    };
    ZELK_TRY(visit_record(node, path, "struct ContextData", on_key));
    return data;
}

// A list element: its `name` and its body under `body_key`; any other key
// is read past and dropped.
template <class Entry, class Body, class ReadBody>
Result<Entry> read_named_entry(const yaml::Value& node, const std::string& path, Nulls nulls, std::string_view expected,
                               std::string_view body_key, Body Entry::*body, ReadBody read_body) {
    Entry entry;
    bool seen_name = false, seen_body = false;
    const auto on_key = [&](const std::string& key, const yaml::Value& value) -> Result<void> {
        if (key == "name") return read_field(seen_name, value, path, key, entry.name, with_nulls<read_string>(nulls));
        if (key == body_key) return read_field(seen_body, value, path, key, entry.*body, read_body);
        return {};
    };
    ZELK_TRY(visit_record(node, path, expected, on_key));
    return entry;
}

Result<ClusterEntry> read_cluster_entry(const yaml::Value& node, const std::string& path, Nulls nulls) {
    return read_named_entry(node, path, nulls, "struct ClusterEntry", "cluster", &ClusterEntry::cluster,
                            with_nulls<read_cluster_data>(nulls));
}

Result<ContextEntry> read_context_entry(const yaml::Value& node, const std::string& path, Nulls nulls) {
    return read_named_entry(node, path, nulls, "struct ContextEntry", "context", &ContextEntry::context,
                            with_nulls<read_context_data>(nulls));
}

// The user's body is kept as read, its tags included, so kubectl reads its
// nulls itself.
Result<UserEntry> read_user_entry(const yaml::Value& node, const std::string& path, Nulls nulls) {
    return read_named_entry(node, path, nulls, "struct UserEntry", "user", &UserEntry::user, read_value);
}

Result<KubeConfig> read_document(const yaml::Value& node, Nulls nulls) {
    KubeConfig config;
    const std::string path;
    bool seen_api_version = false, seen_kind = false, seen_current = false;
    bool seen_clusters = false, seen_contexts = false, seen_users = false;
    const auto string = with_nulls<read_string>(nulls);
    const auto on_key = [&](const std::string& key, const yaml::Value& value) -> Result<void> {
        if (key == "apiVersion") return read_field(seen_api_version, value, path, key, config.api_version, string);
        if (key == "kind") return read_field(seen_kind, value, path, key, config.kind, string);
        if (key == "current-context") return read_field(seen_current, value, path, key, config.current_context, string);
        if (key == "clusters")
            return read_field(seen_clusters, value, path, key, config.clusters,
                              with_nulls<read_list<ClusterEntry, read_cluster_entry>>(nulls));
        if (key == "contexts")
            return read_field(seen_contexts, value, path, key, config.contexts,
                              with_nulls<read_list<ContextEntry, read_context_entry>>(nulls));
        if (key == "users")
            return read_field(seen_users, value, path, key, config.users,
                              with_nulls<read_list<UserEntry, read_user_entry>>(nulls));
        return hold_extra(config.extra, key, value, path);
    };
    ZELK_TRY(visit_record(node, path, "struct KubeConfig", on_key));
    return config;
}

// The fields in the order kubectl writes them, extra keys after the known ones.
void write_extra(yaml::Emitter& out, const ExtraMap& map) {
    for (const auto& [name, item] : map) {
        out.string(name);
        out.value(item);
    }
}

void write_document(yaml::Emitter& out, const KubeConfig& config) {
    out.mapping_start();
    out.key("apiVersion");
    out.string(config.api_version);
    out.key("kind");
    out.string(config.kind);
    out.key("clusters");
    out.sequence_start();
    for (const auto& entry : config.clusters) {
        out.mapping_start();
        out.key("name");
        out.string(entry.name);
        out.key("cluster");
        out.mapping_start();
        out.key("server");
        out.string(entry.cluster.server);
        if (entry.cluster.certificate_authority_data) {
            out.key("certificate-authority-data");
            out.string(*entry.cluster.certificate_authority_data);
        }
        write_extra(out, entry.cluster.extra);
        out.mapping_end();
        out.mapping_end();
    }
    out.sequence_end();
    out.key("contexts");
    out.sequence_start();
    for (const auto& entry : config.contexts) {
        out.mapping_start();
        out.key("name");
        out.string(entry.name);
        out.key("context");
        out.mapping_start();
        out.key("cluster");
        out.string(entry.context.cluster);
        out.key("user");
        out.string(entry.context.user);
        if (entry.context.namespace_) {
            out.key("namespace");
            out.string(*entry.context.namespace_);
        }
        write_extra(out, entry.context.extra);
        out.mapping_end();
        out.mapping_end();
    }
    out.sequence_end();
    out.key("users");
    out.sequence_start();
    for (const auto& entry : config.users) {
        out.mapping_start();
        out.key("name");
        out.string(entry.name);
        out.key("user");
        out.value(entry.user);
        out.mapping_end();
    }
    out.sequence_end();
    out.key("current-context");
    out.string(config.current_context);
    write_extra(out, config.extra);
    out.mapping_end();
}

}  // namespace

namespace {

Result<KubeConfig> read_first_document(const yaml::FirstDocument& document, Nulls nulls) {
    KubeConfig config;
    if (document.root) {
        ZELK_TRY_ASSIGN(config, read_document(*document.root, nulls));
    }
    // Only a first document that reads without error gets this far.
    if (document.followed) return fail("deserializing from YAML containing more than one document is not supported");
    return config;
}

}  // namespace

Result<KubeConfig> parse_kubeconfig(std::string_view text) {
    ZELK_TRY_ASSIGN(auto document, yaml::compose_first_document(text));
    return read_first_document(document, Nulls::AsText);
}

Result<KubeConfig> read_fetched_kubeconfig(const yaml::FirstDocument& document) {
    return read_first_document(document, Nulls::AsKubectl);
}

Result<std::string> kubeconfig_to_yaml(const KubeConfig& config) {
    yaml::Emitter emitter;
    write_document(emitter, config);
    return emitter.finish();
}

}  // namespace zelk::commands::kubernetes
