#include "commands/kubernetes/kubeconfig/fetched_refusals.hpp"

#include <utility>

#include <fmt/format.h>

#include "commands/kubernetes/kubeconfig/fetched_fields.hpp"
#include "commands/kubernetes/kubeconfig/fetched_text.hpp"
#include "commands/kubernetes/kubeconfig/server_url.hpp"
#include "commands/kubernetes/kubeconfig/yaml_merge_keys.hpp"
#include "support/expected.hpp"

namespace zelk::commands::kubernetes {

namespace {

tl::unexpected<CommandError> local_file_refused(std::string_view kind, const std::string& name,
                                                std::string_view field) {
    return refused_before_writing(fmt::format(
        "{} {} sets `{}`, which names a file on this machine (kubectl would read that file and send it to the "
        "cluster)",
        kind, quoted_excerpt(name), field));
}

tl::unexpected<CommandError> missing_entry_refused(const std::string& context, std::string_view kind,
                                                   const std::string& name) {
    return refused_before_writing(
        fmt::format("context {} names the {} {}, which the file does not define (the context would use what your "
                    "own kubeconfig holds instead)",
                    quoted_excerpt(context), kind, quoted_excerpt(name)));
}

// "user \"admin\"" for a key inside that entry, else "it".
std::string holder(const KeyPlace& place) {
    if (place.entry_kind.empty()) return "it";
    return fmt::format("{} {}", place.entry_kind, quoted_excerpt(place.entry_name));
}

}  // namespace

tl::unexpected<CommandError> refused_before_writing(std::string_view what) {
    return fail(fmt::format("The cluster's kubeconfig was refused: {}. Nothing was written or backed up.", what));
}

Result<void> refuse_merge_keys(const yaml::FirstDocument& document) {
    const auto place = find_merge_key(document);
    if (!place) return {};
    return refused_before_writing(
        fmt::format("{} holds a YAML merge key at {} (line {} column {}), which kubectl would expand into fields "
                    "that zelk has not checked",
                    holder(*place), visible_excerpt(place->path), place->key->line, place->key->column));
}

Result<void> refuse_collection_keys(const yaml::FirstDocument& document) {
    const auto place = find_collection_key(document);
    if (!place) return {};
    return refused_before_writing(
        fmt::format("{} holds a {} as a key in {} (line {} column {}), which kubectl cannot read", holder(*place),
                    place->key->node == yaml::Value::Node::Mapping ? "mapping" : "sequence",
                    visible_excerpt(place->path), place->key->line, place->key->column));
}

Result<void> refuse_local_file_fields(const KubeConfig& fetched) {
    for (const auto& entry : fetched.clusters) {
        if (set_extra(entry.cluster, "certificate-authority"))
            return local_file_refused("cluster", entry.name, "certificate-authority");
    }
    for (const auto& entry : fetched.users) {
        for (std::string_view field : {"tokenFile", "client-certificate", "client-key"}) {
            if (!set_values(entry.user, field).empty()) return local_file_refused("user", entry.name, field);
        }
    }
    return {};
}

Result<void> refuse_proxied_clusters(const KubeConfig& fetched) {
    for (const auto& entry : fetched.clusters) {
        if (set_extra(entry.cluster, "proxy-url"))
            return refused_before_writing(
                fmt::format("cluster {} sets `proxy-url` (kubectl would send its requests, credentials included, "
                            "through the proxy it names instead of straight to the cluster)",
                            quoted_excerpt(entry.name)));
    }
    return {};
}

Result<void> refuse_missing_entries(const KubeConfig& fetched) {
    for (const auto& entry : fetched.contexts) {
        if (!first_named(fetched.clusters, entry.context.cluster))
            return missing_entry_refused(entry.name, "cluster", entry.context.cluster);
        if (!first_named(fetched.users, entry.context.user))
            return missing_entry_refused(entry.name, "user", entry.context.user);
    }
    return {};
}

Result<void> refuse_clusters_without_server(const KubeConfig& fetched) {
    // kubectl reads a missing or null server as the empty text, as the model holds it.
    for (const auto& entry : fetched.clusters) {
        if (entry.cluster.server.empty())
            return refused_before_writing(fmt::format(
                "cluster {} has no server (kubectl would send its requests unencrypted to http://localhost:8080)",
                quoted_excerpt(entry.name)));
    }
    return {};
}

Result<void> refuse_unreadable_servers(const KubeConfig& fetched) {
    for (const auto& entry : fetched.clusters) {
        const auto read = read_server_url(entry.cluster.server);
        if (!read)
            return refused_before_writing(fmt::format("cluster {} has the server {}, which does not read as a URL ({})",
                                                      quoted_excerpt(entry.name), quoted_excerpt(entry.cluster.server),
                                                      read.error()));
    }
    return {};
}

Result<void> refuse_entries_sharing_a_name(const KubeConfig& fetched, const std::string& context_name) {
    const std::pair<std::string_view, std::size_t> kinds[] = {
        {"clusters", fetched.clusters.size()}, {"contexts", fetched.contexts.size()}, {"users", fetched.users.size()}};
    for (const auto& [kind, count] : kinds) {
        if (count >= 2)
            return refused_before_writing(
                fmt::format("it defines {} {}, which would all be named {}, and kubectl refuses two {} of one name",
                            count, kind, quoted_excerpt(context_name), kind));
    }
    return {};
}

Result<void> refuse_undefined_context(const KubeConfig* local, const KubeConfig& renamed, const std::string& context) {
    if (first_named(renamed.contexts, context) || (local && first_named(local->contexts, context))) return {};
    return refused_before_writing(
        fmt::format("it defines no context, and your kubeconfig has no context {} to keep (it would become the current "
                    "context without being defined)",
                    quoted_excerpt(context)));
}

Result<void> refuse_unsafe_document(const yaml::FirstDocument& document) {
    ZELK_TRY(refuse_merge_keys(document));
    ZELK_TRY(refuse_collection_keys(document));
    return {};
}

Result<void> refuse_unsafe_entries(const KubeConfig& fetched, const std::string& context_name) {
    ZELK_TRY(refuse_local_file_fields(fetched));
    ZELK_TRY(refuse_proxied_clusters(fetched));
    ZELK_TRY(refuse_missing_entries(fetched));
    ZELK_TRY(refuse_clusters_without_server(fetched));
    ZELK_TRY(refuse_unreadable_servers(fetched));
    ZELK_TRY(refuse_entries_sharing_a_name(fetched, context_name));
    return {};
}

}  // namespace zelk::commands::kubernetes
