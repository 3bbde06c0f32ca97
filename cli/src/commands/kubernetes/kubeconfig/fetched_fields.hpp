#pragma once
// A field of a fetched kubeconfig's entries as kubectl reads it: under every
// key that reads as the field's name, however it is quoted, tagged or
// base64-encoded, and set only when it is neither null nor an empty text.
// Both the refusals and the credential warning look for fields this way, so
// that what one of them sees the other sees too.

#include <string>
#include <string_view>
#include <vector>

#include "commands/kubernetes/kubeconfig/model.hpp"
#include "yaml/value.hpp"

namespace zelk::commands::kubernetes {

// Neither null nor an empty text, which kubectl both takes as unset.
bool is_set(const yaml::Value& value);

// The set values under `field` in an entry's mapping. kubectl takes the last
// of several such keys; all of them count here, so that an unset one cannot
// hide a set one.
std::vector<const yaml::Value*> set_values(const yaml::Value& body, std::string_view field);

// The value under the last key that reads as `field`: the one kubectl takes.
// Nothing when there is none.
const yaml::Value* last_value(const yaml::Value& body, std::string_view field);

// The cluster's value of an extra key that it sets, else nothing. Extra keys
// of a cluster are written back as plain text, so kubectl reads exactly the
// key held here.
const yaml::Value* set_extra(const ClusterData& cluster, const std::string& key);

}  // namespace zelk::commands::kubernetes
