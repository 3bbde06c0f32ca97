#pragma once
// Giving a fetched kubeconfig the names of this cluster ("quorvan:{name}"
// for every cluster, context and user entry, servers pointed at the host
// that ssh reached, in brackets when it is an IPv6 literal), and finding what of the user's own kubeconfig the
// merge would replace.

#include <cstddef>
#include <optional>
#include <string>

#include "commands/kubernetes/kubeconfig/model.hpp"
#include "util/command_error.hpp"

namespace zelk::commands::kubernetes {

// "quorvan:{cluster name}", the name taken byte for byte.
std::string kubeconfig_context_name(const std::string& cluster_name);

// The longest context name that kubectl can be given. The name is one
// argument of the lines zelk prints (`kubectl config use-context`, `kubectl
// version --context`) and of its own validation, and Linux starts no
// program with an argument longer than this (32 pages of 4 KiB, its NUL
// included; E2BIG).
inline constexpr std::size_t longest_context_name = 131071;

// Fails, naming the cluster as it is shown (escaped, cut to an excerpt),
// when its name cannot become a kubeconfig context's:
// - it holds a character that `term::visible` escapes (a control
//   character, NUL among them, or one that draws nothing): kubectl would
//   get another name than the one zelk checked (its arguments end at a NUL,
//   its YAML writer changes line breaks), and the context zelk tells the
//   user to select could not be typed as shown;
// - its context name would be longer than `longest_context_name`: no line
//   that names the context could run, and the written kubeconfig would
//   hold the name six times over.
Result<void> refuse_unnameable_cluster(const std::string& cluster_name);

// The scheme kept, the authority replaced by `host` (user information
// dropped), the port and what follows it kept when there is a port; a
// server without "://" is left alone. The server is read as
// `read_server_url` reads it; one that does not read is refused first.
std::string rewrite_server(const std::string& server, const std::string& host);

// The host as a URL writes it: an IPv6 literal in brackets.
std::string url_host(const std::string& host);

KubeConfig rename_kubeconfig_entries(KubeConfig config, const std::string& cluster_name, const std::string& host);

// The first cluster, context and user entries of one name in one document.
struct KubeConfigEntrySet {
    std::optional<ClusterEntry> cluster;
    std::optional<ContextEntry> context;
    std::optional<UserEntry> user;
};

struct KubeConfigConflict {
    KubeConfigEntrySet old_side;
    KubeConfigEntrySet new_side;
};

// Nothing when there is no local document, when either document has no
// cluster of that name, or when the entries of that name agree.
std::optional<KubeConfigConflict> find_conflicting_kubeconfig_entries(const KubeConfig* local, const KubeConfig& fresh,
                                                                      const std::string& context_name);

// The summary shown before replacing: the two servers, then whether the
// context and the user of that name are updated (the new side has one) or
// kept as the local file holds them (only the old side has one).
std::string format_kubeconfig_changes(const KubeConfigEntrySet& old_side, const KubeConfigEntrySet& new_side);

}  // namespace zelk::commands::kubernetes
