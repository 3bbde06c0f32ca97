#pragma once
// The kubeconfig document as `k8s update-kubeconfig` sees it: typed fields
// for what it reads or changes (names, servers, certificate data, a
// context's cluster/user/namespace, the current context) and everything else
// carried through untouched as generic YAML values. A generic value keeps its
// scalars' text and quoting as read, so writing it back changes nothing that
// another YAML reader (kubectl's among them) might read differently. A text
// field that the file leaves out holds what kubectl reads there, the empty
// text, and is written back as such, as kubectl writes it.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "yaml/value.hpp"

namespace zelk::commands::kubernetes {

// Keys in ascending byte order.
using ExtraMap = std::map<std::string, yaml::Value>;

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
    yaml::Value user;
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

// The first entry of that name in a list of clusters, contexts or users
// (the one kubectl takes); null when there is none.
template <class Entry>
const Entry* first_named(const std::vector<Entry>& entries, const std::string& name) {
    for (const auto& entry : entries) {
        if (entry.name == name) return &entry;
    }
    return nullptr;
}

}  // namespace zelk::commands::kubernetes
