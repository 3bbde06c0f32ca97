/*
 * Runs `k8s info`. It settles on a project, then on a cluster (by the given text or through a
 * picker), and fetches that cluster's own project's SSH keys and instances together. It prints
 * either a block of detail lines with an instance table or a JSON document. The key list becomes
 * one FidNames lookup, shared by the printed key names and the JSON key objects. The instances are
 * cut down to those the cluster lists. The JSON path builds the cluster object and the instance
 * list up front and streams the keys one object at a time.
 */
#include "commands/kubernetes/info.hpp"

#include <cstdio>
#include <tuple>

#include <fmt/format.h>

#include "commands/kubernetes/shared/active_status.hpp"
#include "output/age.hpp"
#include "output/cluster_items.hpp"
#include "output/instance_rows.hpp"
#include "output/json_document.hpp"
#include "output/sort_orders.hpp"
#include "output/status_colours.hpp"
#include "output/table_rows.hpp"
#include "platform_access/account_lists.hpp"
#include "platform_access/cluster_picker.hpp"
#include "platform_access/configuration.hpp"
#include "platform_access/pickers.hpp"
#include "platform_access/project_lists.hpp"
#include "support/expected.hpp"
#include "term/detail_line.hpp"
#include "term/outside_text.hpp"

namespace zelk::commands::kubernetes {

namespace models = quorvan::models;

namespace {

// Holds the pair unpacked from block_on_together, so callers read each list by name rather than by
// tuple position.
struct KeysAndInstances {
    std::vector<models::NewSshKeyModel> keys;
    std::vector<platform_access::ProjectInstance> instances;
};

// Both lists of the project at once; the first failure ends both and
// drops the other request.
Result<KeysAndInstances> fetch_cluster_keys_and_instances(const platform_access::ApiConfiguration& config,
                                                          const std::string& project) {
    ZELK_TRY_ASSIGN(auto both,
                    platform_access::block_on_together(config, platform_access::list_ssh_keys(config, project),
                                                       platform_access::list_instances(config, project)));
    // Bound by reference, so both lists are moved out of the pair rather than copied.
    auto& [keys, instances] = both;
    return KeysAndInstances{std::move(keys), std::move(instances)};
}

Result<models::KubernetesClusterModel> pick_project_cluster(context::Context& ctx,
                                                            const platform_access::ApiConfiguration& config,
                                                            const std::string& project) {
    ZELK_TRY_ASSIGN(auto clusters, platform_access::fetch_clusters_to_pick(ctx, config, project));
    // Sorted before the picker, so the choices appear in sort_clusters' order rather than the
    // order the platform returned.
    output::sort_clusters(clusters);
    return platform_access::pick_cluster(ctx, std::move(clusters), "Select cluster to view", output::cluster_info_item);
}

std::size_t count_active(const std::vector<platform_access::ProjectInstance>& instances) {
    std::size_t count = 0;
    // The instances here have already been cut to the cluster's listed FIDs: a cluster listing 3
    // FIDs, 2 of them found active, prints "2/3".
    for (const auto& entry : instances) count += is_active(entry.instance) ? 1 : 0;
    return count;
}

void print_cluster_block(context::Context& ctx, const models::KubernetesClusterModel& cluster,
                         const std::vector<platform_access::ProjectInstance>& instances,
                         const output::FidNames& key_names) {
    using term::Cell;
    using term::write_line;
    auto& out = ctx.out;
    out.write("\n");
    write_line(out, "Cluster: ", {cluster.name});
    out.write(std::string(50, '=') + "\n");
    write_line(out, "FID:              ", {cluster.fid});
    write_line(out, "Project:          ", {cluster.project});
    const std::string status = output::colorize_cluster_status(cluster.status);
    write_line(out, "Status:           ", {Cell::own(status)});
    write_line(out, "Region:           ", {cluster.region});
    // A cluster without a kube host shows "-".
    write_line(out, "Kube Host:        ", {cluster.kube_host ? Cell(*cluster.kube_host) : Cell::own("-")});
    const std::string active = fmt::format("{}/{}", count_active(instances), cluster.instances.size());
    write_line(out, "Active Instances: ", {Cell::own(active)});
    const std::string age = fmt::format(" ({})", output::format_age(cluster.created_at, ctx.clock.wall_now()));
    write_line(out, "Created:          ", {cluster.created_at, Cell::own(age)});
    // The names view strings held by key_names, which must stay alive until these cells are
    // written.
    const auto names = resolve_ssh_key_names(cluster.ssh_keys, key_names);
    std::vector<Cell> keys;
    // One cell per name plus at most one ", " separator before each later name, so ["a", "b"]
    // writes "a, b".
    keys.reserve(names.size() * 2);
    for (const auto& name : names) {
        if (!keys.empty()) keys.push_back(Cell::own(", "));
        keys.emplace_back(name);
    }
    write_line(out, "SSH Keys:         ", keys);
    // Deleted At appears only when it is set; the instance table appears only when an instance
    // survived the filtering.
    if (cluster.deleted_at) write_line(out, "Deleted At:       ", {*cluster.deleted_at});
    if (!instances.empty()) {
        out.write("\nInstances:\n");
        output::write_rows(out, output::build_instance_row<output::ClusterInstanceRow>(instances));
    }
    // An empty join command is treated as absent, and its section is not written.
    if (cluster.join_command && !cluster.join_command->empty()) {
        // A long join command may be broken over lines; those stay.
        out.write("\nJoin Command:\n  ");
        term::write_visible_lines(out, *cluster.join_command);
        out.write("\n");
    }
    out.write("\n");
}

// The cluster's object but for its keys, which are written an object at a
// time (`ssh_key_json`).
nlohmann::json cluster_json(const models::KubernetesClusterModel& cluster,
                            const std::vector<platform_access::ProjectInstance>& instances) {
    nlohmann::json object = nlohmann::json::object();
    // The same count as the printed block's numerator; total_instances is the listed count, its
    // denominator.
    object["active_instances"] = count_active(instances);
    object["created_at"] = cluster.created_at;
    // Absent optional texts become JSON null through text_or_null.
    object["deleted_at"] = output::text_or_null(cluster.deleted_at);
    object["fid"] = cluster.fid;
    object["join_command"] = output::text_or_null(cluster.join_command);
    object["kube_host"] = output::text_or_null(cluster.kube_host);
    object["name"] = cluster.name;
    object["project"] = cluster.project;
    object["region"] = cluster.region;
    object["status"] = models::variant_name(cluster.status);
    object["total_instances"] = cluster.instances.size();
    return object;
}

}  // namespace

std::vector<std::string_view> resolve_ssh_key_names(const std::vector<std::string>& fids,
                                                    const output::FidNames& names) {
    std::vector<std::string_view> resolved;
    resolved.reserve(fids.size());
    // One entry per FID, in order, so a FID listed twice gives its name twice.
    for (const auto& fid : fids) resolved.push_back(names.name_or_unknown(fid));
    return resolved;
}

nlohmann::json ssh_key_json(const std::string& fid, const output::FidNames& names) {
    // A FID missing from the project's keys gets name_or_unknown's name rather than failing.
    return {{"fid", fid}, {"name", names.name_or_unknown(fid)}};
}

Result<void> run_kubernetes_info(context::Context& ctx, const Info& args) {
    // Each step returns its first error straight away through ZELK_TRY_ASSIGN.
    ZELK_TRY_ASSIGN(auto config, ctx.api());

    // No preset project is passed, so select_project decides by itself how the project is chosen.
    ZELK_TRY_ASSIGN(auto project,
                    platform_access::block_on(config, platform_access::select_project(ctx, config, std::nullopt)));

    // A given cluster text is looked up within the chosen project; without one, the picker offers
    // that project's clusters.
    ZELK_TRY_ASSIGN(auto cluster,
                    args.cluster ? platform_access::select_cluster_in_project(ctx, config, project.fid, *args.cluster)
                                 : pick_project_cluster(ctx, config, project.fid));

    // The cluster's own project's lists: one fetched by FID may belong to
    // another project than the one chosen, whose lists would not hold its
    // keys and instances.
    ZELK_TRY_ASSIGN(auto fetched, fetch_cluster_keys_and_instances(config, cluster.project));
    const output::FidNames key_names(fetched.keys);
    // Keeps only the instances whose FIDs the cluster lists; the count and the table below both
    // read this filtered list.
    const auto instances = output::retain_listed_instances(std::move(fetched.instances), cluster.instances);

    if (!args.json) {
        print_cluster_block(ctx, cluster, instances, key_names);
        return {};
    }
    // Made once for both of the writer's passes; only the keys' objects,
    // which copy a key's name each time the cluster lists it, are made as
    // they are written.
    const nlohmann::json cluster_members = cluster_json(cluster, instances);
    const nlohmann::json instance_list = output::build_instance_json(instances);
    // Writes {"cluster": {... , "ssh_keys": [...]}, "instances": [...]}, with the key objects
    // added to the prepared cluster members by object_with_list.
    return output::write_json_stream(ctx.out, [&](output::JsonStream& document) {
        document.open_object();
        document.key("cluster");
        document.object_with_list(cluster_members, "ssh_keys", cluster.ssh_keys.size(),
                                  [&](std::size_t i) { return ssh_key_json(cluster.ssh_keys[i], key_names); });
        document.key("instances");
        document.value(instance_list);
        document.close();
    });
}

}  // namespace zelk::commands::kubernetes
