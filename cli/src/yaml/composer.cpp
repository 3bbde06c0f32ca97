/*
 * Builds the node tree of a YAML stream's first document from libyaml parser events, in one pass
 * of recursive compose calls. Each node gets a Link to its parent and place, and each anchor keeps
 * a link and the cost of a copy. An alias is resolved by walking those links to the node in the
 * tree still under construction and copying it. Node counts, alias bytes and copied bytes are
 * running totals checked against Limits as the tree grows, and the rest of the stream is parsed
 * only to find syntax errors and later documents.
 */
#include "yaml/composer.hpp"

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <yaml.h>

#include "support/expected.hpp"

namespace zelk::yaml {

namespace {

// Owns one parsed event, deleting it only if the parser filled it, so every early return releases
// what was parsed.
class EventGuard {
  public:
    yaml_event_t event{};
    bool filled = false;
    ~EventGuard() {
        if (filled) yaml_event_delete(&event);
    }
};

// Any other style libyaml reports is taken as plain.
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

// What a copy of a node costs: its nodes, and the bytes that the alias
// limit counts.
struct Size {
    std::size_t nodes = 0;
    std::size_t bytes = 0;
};

Size size_of(const Value& value, std::size_t node_cost) {
    // Example with node cost 16: an untagged scalar "abc" costs 1 node and 3+16=19 bytes; an
    // untagged sequence of two of them costs 3 nodes and 16+19+19=54 bytes.
    Size size{1, value.text.size() + value.tag.size() + node_cost};
    auto add = [&](const Value& part) {
        const Size inner = size_of(part, node_cost);
        size.nodes += inner.nodes;
        size.bytes += inner.bytes;
    };
    for (const auto& item : value.items) add(item);
    for (const auto& entry : value.entries) {
        add(entry.key);
        add(entry.value);
    }
    return size;
}

// Where a node of the document sits: its parent's link and its place there
// (a sequence item's index; a mapping entry's index times two, plus one for
// its value). An alias finds what its anchor named by walking up to the
// nearest collection still being composed and down again, so the composer
// holds no copy of an anchored node: a hundred anchors around one large
// scalar hold the scalar once.
struct Link {
    std::size_t parent = 0;
    std::size_t place = 0;
    const Value* open = nullptr;  // the collection while it is being composed
};

// Parent of the top node; anchored_node returns null if a walk reaches it without finding an open
// collection.
constexpr std::size_t kNoParent = static_cast<std::size_t>(-1);

const Value& child_at(const Value& collection, std::size_t place) {
    if (collection.node == Value::Node::Sequence) return collection.items[place];
    // Mapping places are doubled: place 5 is entry 2's value, place 4 its key.
    const Entry& entry = collection.entries[place / 2];
    return place % 2 == 0 ? entry.key : entry.value;
}

// What an anchor named: the node's link, and what a copy of it costs.
struct Anchor {
    std::size_t link = 0;
    Size size;
};

class Composer {
  public:
    Composer(std::string_view text, const Limits& limits)
        : limits_(limits), max_alias_bytes_(std::min(limits.max_alias_bytes, limits.max_alias_growth * text.size())) {
        yaml_parser_initialize(&parser_);
        yaml_parser_set_encoding(&parser_, YAML_UTF8_ENCODING);
        yaml_parser_set_input_string(&parser_, reinterpret_cast<const unsigned char*>(text.data()), text.size());
    }
    ~Composer() { yaml_parser_delete(&parser_); }
    Composer(const Composer&) = delete;
    Composer& operator=(const Composer&) = delete;

    Result<FirstDocument> read_first_document() {
        FirstDocument document;
        EventGuard start;
        // The first event is the stream start; the next is either a document start or, for an
        // empty stream, the stream end.
        ZELK_TRY(next(start));
        EventGuard first;
        ZELK_TRY(next(first));
        if (first.event.type == YAML_STREAM_END_EVENT) return document;
        EventGuard top;
        // The event after the document start opens the top node, composed at depth zero with no
        // parent.
        ZELK_TRY(next(top));
        ZELK_TRY_ASSIGN(document.root, compose(top.event, 0, kNoParent, 0));
        document.copied_bytes = copied_bytes_;
        EventGuard end;
        // Compose stops after the top node's own events, so the document end is the next event.
        ZELK_TRY(next(end));
        // Every later event up to the stream end is parsed, so a syntax error anywhere fails the
        // read; any such event means another document follows.
        for (;;) {
            EventGuard after;
            ZELK_TRY(next(after));
            if (after.event.type == YAML_STREAM_END_EVENT) break;
            document.followed = true;
        }
        return document;
    }

  private:
    Result<void> next(EventGuard& guard) {
        if (!yaml_parser_parse(&parser_, &guard.event)) {
            const char* problem = parser_.problem ? parser_.problem : "invalid YAML";
            // libyaml marks count from zero, so one is added to the line and column shown.
            std::string message = fmt::format("{} at line {} column {}", problem, parser_.problem_mark.line + 1,
                                              parser_.problem_mark.column + 1);
            if (parser_.context) message = fmt::format("{}: {}", parser_.context, message);
            return fail(std::move(message));
        }
        guard.filled = true;
        return {};
    }

    Result<void> count(std::size_t nodes) {
        // The total spans the whole document, aliased copies included.
        nodes_ += nodes;
        if (nodes_ > limits_.max_nodes)
            return fail("document too large: more nodes than allowed after following aliases");
        return {};
    }

    // The finished node of `link`, in the tree being built. An anchor is
    // registered only once its node is finished, and the top node is open
    // until the document ends, so the walk up always meets an open node.
    const Value* anchored_node(std::size_t link) const {
        // Places are collected child first while walking up from the finished node, then replayed
        // in reverse to walk down from the open ancestor.
        std::vector<std::size_t> places;
        while (links_[link].open == nullptr) {
            if (links_[link].parent == kNoParent) return nullptr;
            places.push_back(links_[link].place);
            link = links_[link].parent;
        }
        const Value* node = links_[link].open;
        for (auto place = places.rbegin(); place != places.rend(); ++place) node = &child_at(*node, *place);
        return node;
    }

    Result<Value> expand_alias(const yaml_event_t& event, std::size_t line, std::size_t column) {
        const std::string name(reinterpret_cast<const char*>(event.data.alias.anchor));
        const auto found = anchors_.find(name);
        // An alias inside the node its anchor names finds no entry yet, because anchors are
        // registered only when finished, and fails as unknown.
        const Value* node = found == anchors_.end() ? nullptr : anchored_node(found->second.link);
        if (node == nullptr) return fail(fmt::format("unknown anchor at line {} column {}", line, column));
        const Size size = found->second.size;
        // Every alias counts its copy's full size again, so ten aliases of one anchor cost ten
        // copies.
        ZELK_TRY(count(size.nodes));
        alias_bytes_ += size.bytes;
        if (alias_bytes_ > max_alias_bytes_)
            return fail(fmt::format("document too large: its aliases expand to more than {} bytes (line {} column {})",
                                    max_alias_bytes_, line, column));
        // Removing the per-node cost leaves just the text and tag bytes: the 54-byte sequence
        // above adds 6.
        copied_bytes_ += size.bytes - size.nodes * limits_.alias_node_cost;
        return *node;
    }

    Result<Value> compose(const yaml_event_t& event, std::size_t depth, std::size_t parent, std::size_t place) {
        // Depth is checked before anything else, aliases included, so deep nesting stops before
        // the stack does.
        if (depth > limits_.max_depth) return fail("recursion limit exceeded");
        if (event.type == YAML_ALIAS_EVENT)
            return expand_alias(event, event.start_mark.line + 1, event.start_mark.column + 1);
        Value value;
        value.line = event.start_mark.line + 1;
        value.column = event.start_mark.column + 1;
        // The link index is the node's place in links_, which only grows, so the index stays valid
        // for the whole document.
        const std::size_t link = links_.size();
        links_.push_back(Link{parent, place, nullptr});
        const unsigned char* anchor = nullptr;
        switch (event.type) {
            case YAML_SCALAR_EVENT:
                anchor = event.data.scalar.anchor;
                if (event.data.scalar.tag) value.tag = reinterpret_cast<const char*>(event.data.scalar.tag);
                value.text.assign(reinterpret_cast<const char*>(event.data.scalar.value), event.data.scalar.length);
                value.style = style_of(event.data.scalar.style);
                ZELK_TRY(count(1));
                break;
            case YAML_SEQUENCE_START_EVENT:
                anchor = event.data.sequence_start.anchor;
                if (event.data.sequence_start.tag)
                    value.tag = reinterpret_cast<const char*>(event.data.sequence_start.tag);
                value.node = Value::Node::Sequence;
                ZELK_TRY(count(1));
                // Open points at this local value while children are composed; it is cleared
                // before the value is returned and moved into its parent.
                links_[link].open = &value;
                for (;;) {
                    EventGuard item;
                    ZELK_TRY(next(item));
                    if (item.event.type == YAML_SEQUENCE_END_EVENT) break;
                    // The child's place is the index it will take once pushed.
                    ZELK_TRY_ASSIGN(auto child, compose(item.event, depth + 1, link, value.items.size()));
                    value.items.push_back(std::move(child));
                }
                links_[link].open = nullptr;
                break;
            case YAML_MAPPING_START_EVENT:
                anchor = event.data.mapping_start.anchor;
                if (event.data.mapping_start.tag)
                    value.tag = reinterpret_cast<const char*>(event.data.mapping_start.tag);
                value.node = Value::Node::Mapping;
                ZELK_TRY(count(1));
                links_[link].open = &value;
                for (;;) {
                    EventGuard key_event;
                    ZELK_TRY(next(key_event));
                    if (key_event.event.type == YAML_MAPPING_END_EVENT) break;
                    const std::size_t entry = value.entries.size();
                    ZELK_TRY_ASSIGN(auto key, compose(key_event.event, depth + 1, link, 2 * entry));
                    // In place before its value is read: an alias there may name the key.
                    value.entries.push_back(Entry{std::move(key), Value{}});
                    EventGuard value_event;
                    ZELK_TRY(next(value_event));
                    ZELK_TRY_ASSIGN(auto child, compose(value_event.event, depth + 1, link, 2 * entry + 1));
                    value.entries.back().value = std::move(child);
                }
                links_[link].open = nullptr;
                break;
            default:
                return fail("unexpected YAML event");
        }
        // Registered only now that the node is complete; a reused anchor name replaces the earlier
        // one for later aliases.
        if (anchor) {
            anchors_.insert_or_assign(reinterpret_cast<const char*>(anchor),
                                      Anchor{link, size_of(value, limits_.alias_node_cost)});
        }
        return value;
    }

    Limits limits_;
    std::size_t max_alias_bytes_;
    yaml_parser_t parser_{};
    std::vector<Link> links_;
    std::map<std::string, Anchor> anchors_;
    std::size_t nodes_ = 0;
    std::size_t alias_bytes_ = 0;
    std::size_t copied_bytes_ = 0;
};

}  // namespace

Result<FirstDocument> compose_first_document(std::string_view text, const Limits& limits) {
    // Each call gets a new parser, so no state is shared between texts.
    Composer composer(text, limits);
    return composer.read_first_document();
}

}  // namespace zelk::yaml
