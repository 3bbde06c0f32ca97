#include "commands/kubernetes/kubeconfig/rename.hpp"

#include <cstdio>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "commands/kubernetes/kubeconfig/fetched_text.hpp"
#include "commands/kubernetes/kubeconfig/server_url.hpp"
#include "term/outside_text.hpp"

namespace zelk::commands::kubernetes {

namespace {

template <class Entry>
std::optional<Entry> copy_of(const Entry* entry) {
    return entry ? std::optional<Entry>(*entry) : std::nullopt;
}

KubeConfigEntrySet entries_named(const KubeConfig& config, const std::string& name) {
    return KubeConfigEntrySet{copy_of(first_named(config.clusters, name)), copy_of(first_named(config.contexts, name)),
                              copy_of(first_named(config.users, name))};
}

}  // namespace

std::string kubeconfig_context_name(const std::string& cluster_name) { return fmt::format("quorvan:{}", cluster_name); }

Result<void> refuse_unnameable_cluster(const std::string& cluster_name) {
    if (!term::shown_as_is(cluster_name)) {
        return fail(fmt::format(
            "The cluster name {} holds a control or invisible character (shown escaped), which a kubeconfig name "
            "cannot carry. Nothing was fetched or written.",
            single_quoted_excerpt(cluster_name)));
    }
    const std::size_t length = kubeconfig_context_name(cluster_name).size();
    if (length <= longest_context_name) return {};
    return fail(fmt::format(
        "The cluster name {} is too long to name a kubeconfig context: the context name would take {} bytes, "
        "more than the {} that one argument to kubectl can hold. Nothing was fetched or written.",
        single_quoted_excerpt(cluster_name), length, longest_context_name));
}

std::string rewrite_server(const std::string& server, const std::string& host) {
    // The command refuses an unreadable server before renaming
    // (`refuse_unreadable_servers`). Should one get here all the same,
    // value() throws and the run ends in an internal error, rather than
    // writing a server that kubectl might read as another host.
    const std::optional<ServerUrl> read = read_server_url(server).value();
    if (!read) return server;
    // Without a port, what followed the old host goes with it: the new
    // address is the scheme's default port on kube_host, and a path there
    // was the old host's to route (a front end on the default port), not
    // the API server's. A port names the API server's own listener, so its
    // path stays. This is also the form earlier runs wrote, which the
    // conflict check compares with: another form would report every such
    // entry as replaced on the next run.
    if (!read->port) return fmt::format("{}://{}", read->scheme, host);
    return fmt::format("{}://{}:{}{}", read->scheme, host, *read->port, read->rest);
}

std::string url_host(const std::string& host) {
    if (host.find(':') == std::string::npos || host.starts_with('[')) return host;
    return fmt::format("[{}]", host);
}

KubeConfig rename_kubeconfig_entries(KubeConfig config, const std::string& cluster_name, const std::string& host) {
    const std::string name = kubeconfig_context_name(cluster_name);
    for (auto& entry : config.clusters) {
        entry.cluster.server = rewrite_server(entry.cluster.server, url_host(host));
        entry.name = name;
    }
    for (auto& entry : config.contexts) {
        entry.name = name;
        entry.context.cluster = name;
        entry.context.user = name;
    }
    for (auto& entry : config.users) entry.name = name;
    config.current_context = name;
    return config;
}

std::optional<KubeConfigConflict> find_conflicting_kubeconfig_entries(const KubeConfig* local, const KubeConfig& fresh,
                                                                      const std::string& context_name) {
    if (!local) return std::nullopt;
    if (!first_named(local->clusters, context_name)) return std::nullopt;
    KubeConfigEntrySet old_side = entries_named(*local, context_name);
    if (!first_named(fresh.clusters, context_name)) return std::nullopt;
    KubeConfigEntrySet new_side = entries_named(fresh, context_name);
    if (old_side.cluster == new_side.cluster && old_side.context == new_side.context && old_side.user == new_side.user)
        return std::nullopt;
    return KubeConfigConflict{std::move(old_side), std::move(new_side)};
}

std::string format_kubeconfig_changes(const KubeConfigEntrySet& old_side, const KubeConfigEntrySet& new_side) {
    // The new server keeps what the cluster's file wrote after its host, and
    // the old one may be what an earlier run wrote so.
    std::string text;
    if (old_side.cluster) {
        text += fmt::format("  Old cluster server: {}\n", visible_excerpt(old_side.cluster->cluster.server));
    }
    if (new_side.cluster) {
        text += fmt::format("  New cluster server: {}\n", visible_excerpt(new_side.cluster->cluster.server));
    }
    // kubectl's merge keeps a local entry that the new side has no entry
    // of that name for.
    if (new_side.context) {
        text += "  Context entries will be updated\n";
    } else if (old_side.context) {
        text += "  Context entries will be kept\n";
    }
    if (new_side.user) {
        text += "  User credentials will be updated\n";
    } else if (old_side.user) {
        text += "  User credentials will be kept\n";
    }
    return text;
}

}  // namespace zelk::commands::kubernetes
