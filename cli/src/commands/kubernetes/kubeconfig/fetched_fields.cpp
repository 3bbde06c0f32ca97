#include "commands/kubernetes/kubeconfig/fetched_fields.hpp"

#include "yaml/key_reading.hpp"

namespace zelk::commands::kubernetes {

bool is_set(const yaml::Value& value) {
    return !value.is_null() && !(value.node == yaml::Value::Node::Scalar && value.text.empty());
}

std::vector<const yaml::Value*> set_values(const yaml::Value& body, std::string_view field) {
    std::vector<const yaml::Value*> values;
    for (const auto& entry : body.entries) {
        if (yaml::string_as_read(entry.key) == field && is_set(entry.value)) values.push_back(&entry.value);
    }
    return values;
}

const yaml::Value* last_value(const yaml::Value& body, std::string_view field) {
    const yaml::Value* last = nullptr;
    for (const auto& entry : body.entries) {
        if (yaml::string_as_read(entry.key) == field) last = &entry.value;
    }
    return last;
}

const yaml::Value* set_extra(const ClusterData& cluster, const std::string& key) {
    const auto found = cluster.extra.find(key);
    return found != cluster.extra.end() && is_set(found->second) ? &found->second : nullptr;
}

}  // namespace zelk::commands::kubernetes
