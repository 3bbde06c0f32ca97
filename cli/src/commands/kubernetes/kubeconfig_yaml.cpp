/*
 * Reads kubeconfig text into the typed KubeConfig records and writes them back as YAML, both
 * through libyaml. parse_kubeconfig runs a Composer over the parser's events to build a YamlValue
 * tree of the first document, bounded in nodes and depth. read_document then walks that tree with
 * visit_record, read_field, read_list and hold_extra: known fields become typed, and every other
 * value is kept whole once checked for repeated keys. kubeconfig_to_yaml drives an Emitter that
 * writes the known fields in a fixed order and then the extras, quoting strings where needed so
 * that each reads back unchanged.
 */
#include "commands/kubernetes/kubeconfig_yaml.hpp"

#include <map>
#include <optional>
#include <unordered_set>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <yaml.h>

namespace zelk::commands::kubernetes {

namespace {

// Bounds on what one document may make us build: aliases can multiply a
// small text into a huge tree, and deep nesting would exhaust the stack.
constexpr std::size_t kMaxNodes = 100000;
// Depth counts nesting below the top node, which composes at 0, so a node at depth 129 fails.
constexpr std::size_t kMaxDepth = 128;

// ---------------------------------------------------------------- reading

class EventGuard {
  public:
    // `filled` is set only after libyaml has filled the event, so the destructor frees exactly the
    // events this guard owns, on every early return.
    yaml_event_t event{};
    bool filled = false;
    ~EventGuard() {
        if (filled) yaml_event_delete(&event);
    }
};

// Plain style and libyaml's any-style both become Plain.
ScalarStyle style_of(yaml_scalar_style_t style) {
    switch (style) {
        case YAML_SINGLE_QUOTED_SCALAR_STYLE:
            return ScalarStyle::SingleQuoted;
        case YAML_DOUBLE_QUOTED_SCALAR_STYLE:
            return ScalarStyle::DoubleQuoted;
        case YAML_LITERAL_SCALAR_STYLE:
            return ScalarStyle::Literal;
        case YAML_FOLDED_SCALAR_STYLE:
            return ScalarStyle::Folded;
        default:
            return ScalarStyle::Plain;
    }
}

// Counts the node itself plus every item, key and value beneath it. The total is stored with each
// anchor, so an alias is charged for the size of its whole copy.
std::size_t count_nodes(const YamlValue& value) {
    std::size_t count = 1;
    for (const auto& item : value.items) count += count_nodes(item);
    for (const auto& entry : value.entries) count += count_nodes(entry.key) + count_nodes(entry.value);
    return count;
}

// Builds the node tree of one document from libyaml's events, following
// aliases by copying what their anchor named.
class Composer {
  public:
    // libyaml reads `text` in place, so the text must outlive the Composer. The encoding is fixed
    // to UTF-8 rather than detected.
    explicit Composer(std::string_view text) {
        yaml_parser_initialize(&parser_);
        yaml_parser_set_encoding(&parser_, YAML_UTF8_ENCODING);
        yaml_parser_set_input_string(&parser_, reinterpret_cast<const unsigned char*>(text.data()), text.size());
    }
    ~Composer() { yaml_parser_delete(&parser_); }
    Composer(const Composer&) = delete;
    Composer& operator=(const Composer&) = delete;

    // Result of read_first_document; parse_kubeconfig turns `followed` into an error only after
    // the first document has read cleanly.
    struct FirstDocument {
        std::optional<YamlValue> root;  // nothing for a stream without documents
        bool followed = false;          // another document comes after it
    };

    // The first document's top node. The rest of the stream is still read
    // through, so that a syntax error anywhere in the text fails the read.
    Result<FirstDocument> read_first_document() {
        // Events arrive in this order: stream start, then either stream end (no documents) or a
        // document start. After that come the top node's events and the document end. Any later
        // event, of any kind, marks the document as followed.
        FirstDocument document;
        EventGuard start;
        if (auto ok = next(start); !ok) return tl::unexpected(std::move(ok.error()));
        EventGuard first;
        if (auto ok = next(first); !ok) return tl::unexpected(std::move(ok.error()));
        if (first.event.type == YAML_STREAM_END_EVENT) return document;
        EventGuard top;
        if (auto ok = next(top); !ok) return tl::unexpected(std::move(ok.error()));
        // compose pulls the rest of the node's events itself; `top` is only the first.
        auto root = compose(top.event, 0);
        if (!root) return tl::unexpected(std::move(root.error()));
        document.root = std::move(*root);
        EventGuard end;
        if (auto ok = next(end); !ok) return tl::unexpected(std::move(ok.error()));
        // Each `after` guard frees its event at the end of the pass, so a long tail is read one
        // event at a time.
        for (;;) {
            EventGuard after;
            if (auto ok = next(after); !ok) return tl::unexpected(std::move(ok.error()));
            if (after.event.type == YAML_STREAM_END_EVENT) break;
            document.followed = true;
        }
        return document;
    }

  private:
    Result<void> next(EventGuard& guard) {
        if (!yaml_parser_parse(&parser_, &guard.event)) {
            const char* problem = parser_.problem ? parser_.problem : "invalid YAML";
            std::string message = fmt::format("{} at line {} column {}", problem, parser_.problem_mark.line + 1,
                                              parser_.problem_mark.column + 1);
            if (parser_.context) message = fmt::format("{}: {}", parser_.context, message);
            return fail(std::move(message));
        }
        guard.filled = true;
        return {};
    }

    // A running total for the whole document, alias copies included. An anchored mapping of 10
    // nodes aliased 5 times adds 50, so nested aliases in a small text hit the limit before they
    // exhaust memory.
    Result<void> count(std::size_t nodes) {
        nodes_ += nodes;
        if (nodes_ > kMaxNodes) return fail("document too large: more nodes than allowed after following aliases");
        return {};
    }

    // Builds one node from its first event, reading further events for sequences and mappings. An
    // alias yields a copy of the anchored node, which keeps the anchor's line and column. An
    // anchor is recorded only once its node is complete, so an alias inside its own anchored node
    // fails as unknown.
    Result<YamlValue> compose(const yaml_event_t& event, std::size_t depth) {
        if (depth > kMaxDepth) return fail("recursion limit exceeded");
        YamlValue value;
        value.line = event.start_mark.line + 1;
        value.column = event.start_mark.column + 1;
        const unsigned char* anchor = nullptr;
        switch (event.type) {
            case YAML_ALIAS_EVENT: {
                const std::string name(reinterpret_cast<const char*>(event.data.alias.anchor));
                const auto found = anchors_.find(name);
                if (found == anchors_.end())
                    return fail(fmt::format("unknown anchor at line {} column {}", value.line, value.column));
                // The copy's size is charged before the copy is returned.
                if (auto ok = count(found->second.second); !ok) return tl::unexpected(std::move(ok.error()));
                return found->second.first;
            }
            case YAML_SCALAR_EVENT:
                anchor = event.data.scalar.anchor;
                if (event.data.scalar.tag) value.tag = reinterpret_cast<const char*>(event.data.scalar.tag);
                value.text.assign(reinterpret_cast<const char*>(event.data.scalar.value), event.data.scalar.length);
                value.style = style_of(event.data.scalar.style);
                if (auto ok = count(1); !ok) return tl::unexpected(std::move(ok.error()));
                break;
            case YAML_SEQUENCE_START_EVENT:
                anchor = event.data.sequence_start.anchor;
                if (event.data.sequence_start.tag)
                    value.tag = reinterpret_cast<const char*>(event.data.sequence_start.tag);
                value.node = YamlValue::Node::Sequence;
                if (auto ok = count(1); !ok) return tl::unexpected(std::move(ok.error()));
                for (;;) {
                    EventGuard item;
                    if (auto ok = next(item); !ok) return tl::unexpected(std::move(ok.error()));
                    if (item.event.type == YAML_SEQUENCE_END_EVENT) break;
                    auto child = compose(item.event, depth + 1);
                    if (!child) return child;
                    value.items.push_back(std::move(*child));
                }
                break;
            case YAML_MAPPING_START_EVENT:
                anchor = event.data.mapping_start.anchor;
                if (event.data.mapping_start.tag)
                    value.tag = reinterpret_cast<const char*>(event.data.mapping_start.tag);
                value.node = YamlValue::Node::Mapping;
                if (auto ok = count(1); !ok) return tl::unexpected(std::move(ok.error()));
                for (;;) {
                    EventGuard key_event;
                    if (auto ok = next(key_event); !ok) return tl::unexpected(std::move(ok.error()));
                    if (key_event.event.type == YAML_MAPPING_END_EVENT) break;
                    // Any node may be a key here; keys are checked later by the record readers.
                    auto key = compose(key_event.event, depth + 1);
                    if (!key) return key;
                    EventGuard value_event;
                    if (auto ok = next(value_event); !ok) return tl::unexpected(std::move(ok.error()));
                    auto child = compose(value_event.event, depth + 1);
                    if (!child) return child;
                    value.entries.push_back(YamlEntry{std::move(*key), std::move(*child)});
                }
                break;
            default:
                return fail("unexpected YAML event");
        }
        if (anchor) {
            // A name anchored again replaces the earlier node for the aliases that follow.
            anchors_.insert_or_assign(reinterpret_cast<const char*>(anchor), std::make_pair(value, count_nodes(value)));
        }
        return value;
    }

    yaml_parser_t parser_{};
    // Maps an anchor name to its completed node and that node's count_nodes size.
    std::map<std::string, std::pair<YamlValue, std::size_t>> anchors_;
    std::size_t nodes_ = 0;
};

// -------------------------------------------------- nodes into the records

std::string join_path(const std::string& path, std::string_view key) {
    // "" and "clusters" give "clusters"; "clusters[0]" and "cluster" give "clusters[0].cluster".
    return path.empty() ? std::string(key) : fmt::format("{}.{}", path, key);
}

CommandError error_at(const YamlValue& node, const std::string& path, const std::string& message) {
    // Top-level errors have an empty path and carry the position alone.
    if (path.empty()) return CommandError(fmt::format("{} at line {} column {}", message, node.line, node.column));
    return CommandError(fmt::format("{}: {} at line {} column {}", path, message, node.line, node.column));
}

// Names a value by its resolved kind for type errors. A bool prints as true/false whatever its
// spelling, and a Null as "unit value".
std::string describe(const YamlValue& node) {
    switch (node.kind()) {
        case YamlKind::Null:
            return "unit value";
        case YamlKind::Bool:
            return fmt::format("boolean `{}`", node.text[0] == 't' || node.text[0] == 'T' ? "true" : "false");
        case YamlKind::Int:
            return fmt::format("integer `{}`", node.text);
        case YamlKind::Float:
            return fmt::format("floating point `{}`", node.text);
        case YamlKind::String:
            return fmt::format("string \"{}\"", node.text);
        case YamlKind::Sequence:
            return "sequence";
        case YamlKind::Mapping:
            return "map";
    }
    return "value";
}

tl::unexpected<CommandError> invalid_type(const YamlValue& node, const std::string& path, std::string_view expected) {
    return tl::unexpected(error_at(node, path, fmt::format("invalid type: {}, expected {}", describe(node), expected)));
}

Result<std::string> read_string(const YamlValue& node, const std::string& path) {
    // Any scalar is taken as its text as read: a plain 8080 gives "8080" and an empty value gives
    // "". Only sequences and mappings are refused.
    if (node.node != YamlValue::Node::Scalar) return invalid_type(node, path, "a string");
    return node.text;
}

Result<std::optional<std::string>> read_optional_string(const YamlValue& node, const std::string& path) {
    if (node.node != YamlValue::Node::Scalar) return invalid_type(node, path, "a string");
    // Only an untagged plain null spelling means absent; a quoted 'null' is kept as the text null.
    if (node.style == ScalarStyle::Plain && node.tag.empty() &&
        (node.text.empty() || node.text == "~" || node.text == "null" || node.text == "Null" || node.text == "NULL"))
        return std::optional<std::string>{};
    return std::optional<std::string>(node.text);
}

// No mapping anywhere in the value holds one key twice.
Result<void> check_value(const YamlValue& node, const std::string& path) {
    // Keys compare by equality_key, so the plain keys 1 and 0x1 collide while "1" and 1 do not.
    // The recursion below checks every nested item, key and value under the same path.
    if (node.node == YamlValue::Node::Mapping) {
        std::unordered_set<std::string> keys;
        keys.reserve(node.entries.size());
        for (const auto& entry : node.entries) {
            if (!keys.insert(equality_key(entry.key)).second) {
                return tl::unexpected(
                    error_at(entry.key, path, fmt::format("duplicate entry with key {}", describe(entry.key))));
            }
        }
    }
    for (const auto& item : node.items) {
        if (auto ok = check_value(item, path); !ok) return ok;
    }
    for (const auto& entry : node.entries) {
        if (auto ok = check_value(entry.key, path); !ok) return ok;
        if (auto ok = check_value(entry.value, path); !ok) return ok;
    }
    return {};
}

// A generic value: kept whole once it is known to hold no repeated keys.
Result<YamlValue> read_value(const YamlValue& node, const std::string& path) {
    if (auto ok = check_value(node, path); !ok) return tl::unexpected(std::move(ok.error()));
    // Returns a copy of the checked node, with its tags, styles and positions.
    return node;
}

// Visits the keys of a record's mapping in document order. An empty value
// reads as a mapping without keys; any other non-mapping is a type error.
template <class OnKey>
Result<void> visit_record(const YamlValue& node, const std::string& path, std::string_view expected, OnKey on_key) {
    // An untagged empty plain value, as in `cluster:` with nothing after it, reads as a record
    // without keys, so its required fields are then reported missing.
    if (node.node == YamlValue::Node::Scalar && node.is_empty_plain() && node.tag.empty()) return {};
    if (node.node != YamlValue::Node::Mapping) return invalid_type(node, path, expected);
    for (const auto& entry : node.entries) {
        // Fields are matched by key text alone, so `server` and `"server"` name the same field.
        if (entry.key.node != YamlValue::Node::Scalar) return invalid_type(entry.key, path, "field identifier");
        if (auto ok = on_key(entry.key.text, entry.value); !ok) return ok;
    }
    return {};
}

// The flag lives for the whole record, so a field named twice fails at its second value.
Result<void> first_time(bool& seen, const YamlValue& node, const std::string& path, std::string_view key) {
    if (seen) return tl::unexpected(error_at(node, path, fmt::format("duplicate field `{}`", key)));
    seen = true;
    return {};
}

tl::unexpected<CommandError> missing(const YamlValue& node, const std::string& path, std::string_view key) {
    return tl::unexpected(error_at(node, path, fmt::format("missing field `{}`", key)));
}

// One typed field of a record: read by `read` into `target`, refused when
// the mapping names it a second time.
template <class Target, class Read>
Result<void> read_field(bool& seen, const YamlValue& value, const std::string& path, std::string_view key,
                        Target& target, Read read) {
    // The nested reader gets the path extended by the key, such as "clusters[0].cluster.server".
    if (auto first = first_time(seen, value, path, key); !first) return first;
    auto read_value = read(value, join_path(path, key));
    if (!read_value) return tl::unexpected(std::move(read_value.error()));
    target = std::move(*read_value);
    return {};
}

template <class Entry, Result<Entry> (*read_entry)(const YamlValue&, const std::string&)>
Result<std::vector<Entry>> read_list(const YamlValue& node, const std::string& path) {
    std::vector<Entry> list;
    if (node.node == YamlValue::Node::Scalar && node.is_empty_plain() && node.tag.empty()) return list;
    if (node.node != YamlValue::Node::Sequence) return invalid_type(node, path, "a sequence");
    list.reserve(node.items.size());
    for (std::size_t i = 0; i < node.items.size(); ++i) {
        auto entry = read_entry(node.items[i], fmt::format("{}[{}]", path, i));
        if (!entry) return tl::unexpected(std::move(entry.error()));
        list.push_back(std::move(*entry));
    }
    return list;
}

// Held extra pairs go into the map in document order; a later key wins.
Result<void> hold_extra(ExtraMap& extra, const std::string& key, const YamlValue& value, const std::string& path) {
    // The value is checked for repeated keys first. Map keys are the key text, so `foo` and
    // `"foo"` land on one entry.
    auto read = read_value(value, join_path(path, key));
    if (!read) return tl::unexpected(std::move(read.error()));
    extra.insert_or_assign(key, std::move(*read));
    return {};
}

Result<ClusterData> read_cluster_data(const YamlValue& node, const std::string& path) {
    // `server` is required; certificate-authority-data may be absent or null; any other key is
    // kept in `extra`.
    ClusterData data;
    bool seen_server = false, seen_ca = false;
    auto ok = visit_record(
        node, path, "struct ClusterData", [&](const std::string& key, const YamlValue& value) -> Result<void> {
            if (key == "server") return read_field(seen_server, value, path, key, data.server, read_string);
            if (key == "certificate-authority-data")
                return read_field(seen_ca, value, path, key, data.certificate_authority_data, read_optional_string);
            return hold_extra(data.extra, key, value, path);
        });
    if (!ok) return tl::unexpected(std::move(ok.error()));
    // The missing-field error points at the record's own node.
    if (!seen_server) return missing(node, path, "server");
    return data;
}

Result<ContextData> read_context_data(const YamlValue& node, const std::string& path) {
    // `cluster` and `user` are required and `namespace` is optional; any other key goes to
    // `extra`.
    ContextData data;
    bool seen_cluster = false, seen_user = false, seen_namespace = false;
    auto ok = visit_record(
        node, path, "struct ContextData", [&](const std::string& key, const YamlValue& value) -> Result<void> {
            if (key == "cluster") return read_field(seen_cluster, value, path, key, data.cluster, read_string);
            if (key == "user") return read_field(seen_user, value, path, key, data.user, read_string);
            if (key == "namespace")
                return read_field(seen_namespace, value, path, key, data.namespace_, read_optional_string);
            return hold_extra(data.extra, key, value, path);
        });
    if (!ok) return tl::unexpected(std::move(ok.error()));
    if (!seen_cluster) return missing(node, path, "cluster");
    if (!seen_user) return missing(node, path, "user");
    return data;
}

// A list element: its `name` and its body under `body_key`; any other key
// is read past and dropped.
template <class Entry, class Body, class ReadBody>
Result<Entry> read_named_entry(const YamlValue& node, const std::string& path, std::string_view expected,
                               std::string_view body_key, Body Entry::*body, ReadBody read_body) {
    // `body` points at the member that the body fills, so one reader serves clusters, contexts and
    // users. Other keys here are neither checked nor kept, so they are absent from what is written
    // back.
    Entry entry;
    bool seen_name = false, seen_body = false;
    auto ok = visit_record(node, path, expected, [&](const std::string& key, const YamlValue& value) -> Result<void> {
        if (key == "name") return read_field(seen_name, value, path, key, entry.name, read_string);
        if (key == body_key) return read_field(seen_body, value, path, key, entry.*body, read_body);
        return {};
    });
    if (!ok) return tl::unexpected(std::move(ok.error()));
    if (!seen_name) return missing(node, path, "name");
    if (!seen_body) return missing(node, path, body_key);
    return entry;
}

Result<ClusterEntry> read_cluster_entry(const YamlValue& node, const std::string& path) {
    return read_named_entry(node, path, "struct ClusterEntry", "cluster", &ClusterEntry::cluster, read_cluster_data);
}

Result<ContextEntry> read_context_entry(const YamlValue& node, const std::string& path) {
    return read_named_entry(node, path, "struct ContextEntry", "context", &ContextEntry::context, read_context_data);
}

Result<UserEntry> read_user_entry(const YamlValue& node, const std::string& path) {
    // The user body stays a generic value, checked only for repeated keys, so credentials of any
    // shape pass through unchanged.
    return read_named_entry(node, path, "struct UserEntry", "user", &UserEntry::user, read_value);
}

Result<KubeConfig> read_document(const YamlValue& node) {
    // No top-level field is required: an empty document yields a config of empty strings and empty
    // lists.
    KubeConfig config;
    const std::string path;
    bool seen_api_version = false, seen_kind = false, seen_current = false;
    bool seen_clusters = false, seen_contexts = false, seen_users = false;
    auto ok = visit_record(
        node, path, "struct KubeConfig", [&](const std::string& key, const YamlValue& value) -> Result<void> {
            if (key == "apiVersion")
                return read_field(seen_api_version, value, path, key, config.api_version, read_string);
            if (key == "kind") return read_field(seen_kind, value, path, key, config.kind, read_string);
            if (key == "current-context")
                return read_field(seen_current, value, path, key, config.current_context, read_string);
            if (key == "clusters")
                return read_field(seen_clusters, value, path, key, config.clusters,
                                  read_list<ClusterEntry, read_cluster_entry>);
            if (key == "contexts")
                return read_field(seen_contexts, value, path, key, config.contexts,
                                  read_list<ContextEntry, read_context_entry>);
            if (key == "users")
                return read_field(seen_users, value, path, key, config.users, read_list<UserEntry, read_user_entry>);
            return hold_extra(config.extra, key, value, path);
        });
    if (!ok) return tl::unexpected(std::move(ok.error()));
    return config;
}

// ---------------------------------------------------------------- writing

class Emitter {
  public:
    // Output collects in text_ through write. A negative width turns off line folding, so long
    // values such as certificate data stay on one line. Unicode output leaves non-ASCII characters
    // unescaped.
    Emitter() {
        yaml_emitter_initialize(&emitter_);
        yaml_emitter_set_output(&emitter_, &Emitter::write, &text_);
        yaml_emitter_set_unicode(&emitter_, 1);
        yaml_emitter_set_width(&emitter_, -1);
        yaml_emitter_set_indent(&emitter_, 2);
    }
    ~Emitter() { yaml_emitter_delete(&emitter_); }
    Emitter(const Emitter&) = delete;
    Emitter& operator=(const Emitter&) = delete;

    // Writes apiVersion, kind, clusters, contexts, users and current-context in that order.
    // Optional fields appear only when present, and each record's extras follow in ascending key
    // order. Emitting does not stop on failure; failed_ is checked once after the last event.
    Result<std::string> document(const KubeConfig& config) {
        yaml_event_t event;
        yaml_stream_start_event_initialize(&event, YAML_UTF8_ENCODING);
        emit(event);
        // The document start and end are marked implicit, so no markers are requested.
        yaml_document_start_event_initialize(&event, nullptr, nullptr, nullptr, 1);
        emit(event);
        mapping_start();
        key("apiVersion");
        string(config.api_version);
        key("kind");
        string(config.kind);
        key("clusters");
        sequence_start();
        for (const auto& entry : config.clusters) {
            mapping_start();
            key("name");
            string(entry.name);
            key("cluster");
            mapping_start();
            key("server");
            string(entry.cluster.server);
            if (entry.cluster.certificate_authority_data) {
                key("certificate-authority-data");
                string(*entry.cluster.certificate_authority_data);
            }
            extra(entry.cluster.extra);
            mapping_end();
            mapping_end();
        }
        sequence_end();
        key("contexts");
        sequence_start();
        for (const auto& entry : config.contexts) {
            mapping_start();
            key("name");
            string(entry.name);
            key("context");
            mapping_start();
            key("cluster");
            string(entry.context.cluster);
            key("user");
            string(entry.context.user);
            if (entry.context.namespace_) {
                key("namespace");
                string(*entry.context.namespace_);
            }
            extra(entry.context.extra);
            mapping_end();
            mapping_end();
        }
        sequence_end();
        key("users");
        sequence_start();
        for (const auto& entry : config.users) {
            mapping_start();
            key("name");
            string(entry.name);
            key("user");
            value(entry.user);
            mapping_end();
        }
        sequence_end();
        key("current-context");
        string(config.current_context);
        extra(config.extra);
        mapping_end();
        yaml_document_end_event_initialize(&event, 1);
        emit(event);
        yaml_stream_end_event_initialize(&event);
        emit(event);
        if (failed_) return fail(problem_);
        if (!yaml_emitter_flush(&emitter_)) return fail(problem());
        // Moves text_ out, so each Emitter writes one document.
        return std::move(text_);
    }

  private:
    // libyaml's write handler: returning 1 tells libyaml the bytes were taken.
    static int write(void* data, unsigned char* buffer, std::size_t size) {
        static_cast<std::string*>(data)->append(reinterpret_cast<const char*>(buffer), size);
        return 1;
    }

    std::string problem() const {
        return emitter_.problem ? std::string(emitter_.problem) : std::string("failed to write YAML");
    }

    // libyaml takes the event over, also when it fails.
    void emit(yaml_event_t& event) {
        // After the first failure, later events are only freed, so problem_ keeps the first error.
        if (failed_) {
            yaml_event_delete(&event);
            return;
        }
        if (!yaml_emitter_emit(&emitter_, &event)) {
            failed_ = true;
            problem_ = problem();
        }
    }

    void mapping_start(const std::string& tag = {}) {
        yaml_event_t event;
        auto* tag_text = tag.empty() ? nullptr : reinterpret_cast<const yaml_char_t*>(tag.c_str());
        // An untagged collection is marked implicit so that no tag is written; a tagged one writes
        // its tag.
        yaml_mapping_start_event_initialize(&event, nullptr, tag_text, tag.empty(), YAML_BLOCK_MAPPING_STYLE);
        emit(event);
    }
    void mapping_end() {
        yaml_event_t event;
        yaml_mapping_end_event_initialize(&event);
        emit(event);
    }
    void sequence_start(const std::string& tag = {}) {
        yaml_event_t event;
        auto* tag_text = tag.empty() ? nullptr : reinterpret_cast<const yaml_char_t*>(tag.c_str());
        yaml_sequence_start_event_initialize(&event, nullptr, tag_text, tag.empty(), YAML_BLOCK_SEQUENCE_STYLE);
        emit(event);
    }
    void sequence_end() {
        yaml_event_t event;
        yaml_sequence_end_event_initialize(&event);
        emit(event);
    }

    void scalar(const std::string& text, yaml_scalar_style_t style, const std::string& tag = {}) {
        yaml_event_t event;
        auto* tag_text = tag.empty() ? nullptr : reinterpret_cast<const yaml_char_t*>(tag.c_str());
        // An untagged scalar is implicit in both its plain and quoted forms, so no tag appears; a
        // tagged one must write its tag.
        const int implicit = tag.empty() ? 1 : 0;
        yaml_scalar_event_initialize(&event, nullptr, tag_text, reinterpret_cast<const yaml_char_t*>(text.data()),
                                     static_cast<int>(text.size()), implicit, implicit, style);
        emit(event);
    }

    // Keys are fixed field names; any-style lets libyaml choose.
    void key(const char* text) { scalar(text, YAML_ANY_SCALAR_STYLE); }

    // A string in a form that reads back as exactly this string.
    void string(const std::string& text) {
        // Text with a newline goes into a literal block. Text that would read as something else
        // when plain, such as "yes", "8080" or "", is single-quoted. All other text is left to
        // libyaml's choice of style.
        if (text.find('\n') != std::string::npos) {
            scalar(text, YAML_LITERAL_SCALAR_STYLE);
        } else if (plain_text_changes_meaning(text)) {
            scalar(text, YAML_SINGLE_QUOTED_SCALAR_STYLE);
        } else {
            scalar(text, YAML_ANY_SCALAR_STYLE);
        }
    }

    void extra(const ExtraMap& map) {
        for (const auto& [name, item] : map) {
            // Names are written through string(), so a name like "on" is quoted.
            string(name);
            value(item);
        }
    }

    // A generic value as read: plain scalars keep their text plain, quoted
    // ones their quoting, so their meaning is the same to every reader.
    void value(const YamlValue& node) {
        switch (node.node) {
            case YamlValue::Node::Sequence:
                sequence_start(node.tag);
                for (const auto& item : node.items) value(item);
                sequence_end();
                return;
            case YamlValue::Node::Mapping:
                mapping_start(node.tag);
                for (const auto& entry : node.entries) {
                    value(entry.key);
                    value(entry.value);
                }
                mapping_end();
                return;
            case YamlValue::Node::Scalar:
                break;
        }
        // A plain scalar stays plain with its own text, so each reader resolves it as it did on
        // input; a tagged one also writes its tag.
        if (node.style == ScalarStyle::Plain) {
            if (!node.tag.empty()) {
                scalar(node.text, YAML_PLAIN_SCALAR_STYLE, node.tag);
            } else if (node.kind() == YamlKind::Null && node.text.empty()) {
                scalar("null", YAML_PLAIN_SCALAR_STYLE);
            } else {
                scalar(node.text, YAML_PLAIN_SCALAR_STYLE);
            }
            return;
        }
        // Double quotes are the default, which covers DoubleQuoted; the other non-plain styles map
        // one to one.
        yaml_scalar_style_t style = YAML_DOUBLE_QUOTED_SCALAR_STYLE;
        switch (node.style) {
            case ScalarStyle::SingleQuoted:
                style = YAML_SINGLE_QUOTED_SCALAR_STYLE;
                break;
            case ScalarStyle::Literal:
                style = YAML_LITERAL_SCALAR_STYLE;
                break;
            case ScalarStyle::Folded:
                style = YAML_FOLDED_SCALAR_STYLE;
                break;
            default:
                break;
        }
        scalar(node.text, style, node.tag);
    }

    yaml_emitter_t emitter_{};
    std::string text_;
    // Set by the first failed emit; from then on, events are dropped.
    bool failed_ = false;
    std::string problem_;
};

}  // namespace

Result<KubeConfig> parse_kubeconfig(std::string_view text) {
    // The Composer reads the whole stream before any record is built, so a syntax error in a later
    // document fails the parse even when the first document is valid.
    Composer composer(text);
    auto document = composer.read_first_document();
    if (!document) return tl::unexpected(std::move(document.error()));
    // A stream without documents yields a default KubeConfig.
    KubeConfig config;
    if (document->root) {
        auto read = read_document(*document->root);
        if (!read) return read;
        config = std::move(*read);
    }
    // Only a first document that reads without error gets this far.
    if (document->followed) return fail("deserializing from YAML containing more than one document is not supported");
    return config;
}

Result<std::string> kubeconfig_to_yaml(const KubeConfig& config) {
    // A fresh Emitter for each call, since document() moves its text out.
    Emitter emitter;
    return emitter.document(config);
}

}  // namespace zelk::commands::kubernetes
