#include "commands/kubernetes/kubeconfig/yaml_merge_keys.hpp"

#include <vector>

#include <fmt/format.h>

#include "yaml/key_reading.hpp"

namespace zelk::commands::kubernetes {

namespace {

// One step of the way down to a node: a mapping key, or a sequence index
// and the item there.
struct Step {
    const yaml::Value* key = nullptr;
    std::size_t index = 0;
    const yaml::Value* item = nullptr;
};

// Keys can be long; the message shows the start of each.
constexpr std::size_t kShownKeyBytes = 64;

std::string key_label(const yaml::Value& key) {
    if (key.node != yaml::Value::Node::Scalar) return "?";
    if (key.text.size() <= kShownKeyBytes) return key.text;
    std::size_t end = kShownKeyBytes;
    while (end > 0 && (static_cast<unsigned char>(key.text[end]) & 0xc0u) == 0x80u) --end;
    return key.text.substr(0, end) + "...";
}

std::string path_text(const std::vector<Step>& trail) {
    std::string path;
    for (const Step& step : trail) {
        if (step.key == nullptr) {
            path += fmt::format("[{}]", step.index);
        } else {
            if (!path.empty()) path += '.';
            path += key_label(*step.key);
        }
    }
    return path;
}

// The first key under `node` in document order that `wanted` picks, keys
// of keys included; `trail` then leads to it (else it is left as it was).
const yaml::Value* first_key(const yaml::Value& node, std::vector<Step>& trail, bool (*wanted)(const yaml::Value&)) {
    for (std::size_t i = 0; i < node.items.size(); ++i) {
        trail.push_back(Step{nullptr, i, &node.items[i]});
        if (const yaml::Value* found = first_key(node.items[i], trail, wanted)) return found;
        trail.pop_back();
    }
    for (const auto& entry : node.entries) {
        trail.push_back(Step{&entry.key, 0, nullptr});
        if (wanted(entry.key)) return &entry.key;
        if (const yaml::Value* found = first_key(entry.key, trail, wanted)) return found;
        if (const yaml::Value* found = first_key(entry.value, trail, wanted)) return found;
        trail.pop_back();
    }
    return nullptr;
}

bool is_collection(const yaml::Value& key) { return key.node != yaml::Value::Node::Scalar; }

// Fills in the entry that the trail passes through: an item of the
// top-level `clusters`, `contexts` or `users` list that has a name (every
// item does once the document has been read).
void name_entry(const std::vector<Step>& trail, KeyPlace& place) {
    if (trail.size() < 2 || trail[0].key == nullptr || trail[1].item == nullptr) return;
    const std::string& list = trail[0].key->text;
    const std::string_view kind = list == "clusters"   ? "cluster"
                                  : list == "contexts" ? "context"
                                  : list == "users"    ? "user"
                                                       : "";
    if (kind.empty()) return;
    for (const auto& entry : trail[1].item->entries) {
        if (entry.key.text == "name" && entry.value.node == yaml::Value::Node::Scalar) {
            place.entry_kind = kind;
            place.entry_name = entry.value.text;
            return;
        }
    }
}

KeyPlace place_of(const yaml::Value* key, const std::vector<Step>& trail) {
    KeyPlace place;
    place.key = key;
    name_entry(trail, place);
    place.path = path_text(trail);
    return place;
}

}  // namespace

std::optional<KeyPlace> find_merge_key(const yaml::FirstDocument& document) {
    if (!document.root) return std::nullopt;
    std::vector<Step> trail;
    const yaml::Value* key = first_key(*document.root, trail, yaml::is_merge_key);
    if (key == nullptr) return std::nullopt;
    return place_of(key, trail);
}

std::optional<KeyPlace> find_collection_key(const yaml::FirstDocument& document) {
    if (!document.root) return std::nullopt;
    std::vector<Step> trail;
    const yaml::Value* key = first_key(*document.root, trail, is_collection);
    if (key == nullptr) return std::nullopt;
    trail.pop_back();
    return place_of(key, trail);
}

}  // namespace zelk::commands::kubernetes
