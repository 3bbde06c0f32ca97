#include "commands/kubernetes/update_kubeconfig.hpp"

#include <cstdio>

#include <fmt/format.h>

#include "api/configuration.hpp"
#include "api/listings.hpp"
#include "api/pickers.hpp"
#include "commands/kubernetes/cluster_helpers.hpp"
#include "commands/kubernetes/cluster_rows.hpp"
#include "commands/kubernetes/k8s_ssh_identity.hpp"
#include "commands/kubernetes/kubeconfig_files.hpp"
#include "commands/kubernetes/kubeconfig_rename.hpp"
#include "output/picker_items.hpp"
#include "output/sort_orders.hpp"

namespace zelk::commands::kubernetes {

namespace models = quorvan::models;

namespace {

// The cluster named on the command line (whatever its status), or the one
// the user picks among the project's clusters that are not terminated.
Result<models::KubernetesClusterModel> choose_cluster(context::Context& ctx, const api::ApiConfiguration& config,
                                                      const std::string& project,
                                                      const std::optional<std::string>& cluster) {
    if (cluster) {
        auto selection = api::select_cluster(ctx, config, project, *cluster);
        return api::wait(config, std::move(selection));
    }
    ctx.out.print("Fetching clusters...\n");
    auto listing = api::list_kubernetes_clusters(config, project);
    auto clusters = api::wait(config, std::move(listing));
    if (!clusters) return tl::unexpected(std::move(clusters.error()));
    if (clusters->empty()) return fail("No clusters found");
    retain_clusters_not_terminated(*clusters);
    if (clusters->empty()) return fail("No active clusters found");
    output::sort_clusters(*clusters);
    auto chosen = api::pick_one(ctx.prompts, "Select cluster", output::format_cluster_status_items(*clusters));
    if (!chosen) return tl::unexpected(std::move(chosen.error()));
    return std::move((*clusters)[*chosen]);
}

// Whether the user lets existing entries be replaced; the summary is shown
// either way.
Result<bool> accept_conflict(context::Context& ctx, const KubeConfigConflict& conflict, const std::string& context,
                             bool yes) {
    ctx.out.print("\nExisting kubeconfig entries for '{}' will be replaced:\n", context);
    ctx.out.write(format_kubeconfig_changes(conflict.old_side, conflict.new_side));
    if (yes) return true;
    auto answer = ctx.prompts.confirm("Do you want to continue?", true);
    if (!answer) return tl::unexpected(std::move(answer.error()).context("Failed to get user confirmation"));
    return *answer;
}

}  // namespace

Result<void> run_update_kubeconfig(context::Context& ctx, const cli::k8s::UpdateKubeconfig& args) {
    auto config = ctx.api();
    if (!config) return tl::unexpected(std::move(config.error()));

    auto project_selection = api::select_project(ctx, *config, std::nullopt);
    auto project = api::wait(*config, std::move(project_selection));
    if (!project) return tl::unexpected(std::move(project.error()));

    auto cluster = choose_cluster(ctx, *config, project->fid, args.cluster);
    if (!cluster) return tl::unexpected(std::move(cluster.error()));
    if (!cluster->kube_host || cluster->kube_host->empty())
        return tl::unexpected(make_missing_kube_host_error(cluster->name));
    const std::string& host = *cluster->kube_host;
    const std::string context = kubeconfig_context_name(cluster->name);

    auto path = locate_kubeconfig(ctx.env);
    if (!path) return tl::unexpected(std::move(path.error()));

    auto identity = resolve_cluster_identity(ctx.env, *config, *cluster, args.identity);
    if (!identity) return tl::unexpected(std::move(identity.error()));

    ctx.out.print("Fetching kubeconfig from cluster '{}' ({})...\n", cluster->name, host);
    ctx.out.flush();
    auto fetched = fetch_remote_kubeconfig(ctx.env, host, *identity);
    if (!fetched) return tl::unexpected(std::move(fetched.error()));
    const KubeConfig renamed = rename_kubeconfig_entries(std::move(*fetched), cluster->name, host);

    auto local = read_local_kubeconfig(*path);
    if (!local) return tl::unexpected(std::move(local.error()));

    const auto conflict = find_conflicting_kubeconfig_entries(*local ? &**local : nullptr, renamed, context);
    if (conflict) {
        auto accepted = accept_conflict(ctx, *conflict, context, args.yes);
        if (!accepted) return tl::unexpected(std::move(accepted.error()));
        if (!*accepted) {
            ctx.out.print("Aborted.\n");
            return {};
        }
    }

    if (path_exists(*path) && !args.no_backup) {
        auto backup = backup_kubeconfig(*path, std::chrono::system_clock::to_time_t(ctx.clock.wall_now()));
        if (!backup) return tl::unexpected(std::move(backup.error()));
        ctx.out.print("Created backup: {}\n", path_text(*backup));
    }

    ctx.out.flush();
    auto merged = merge_kubeconfig_with_kubectl(ctx.env, *path, renamed, context);
    if (!merged) return tl::unexpected(std::move(merged.error()));
    if (auto written = write_kubeconfig(*path, *merged); !written) return written;
    ctx.out.print("Updated kubeconfig at {}\n", path_text(*path));

    if (!args.skip_validation) {
        ctx.out.print("Validating kubeconfig...\n");
        ctx.out.flush();
        if (auto valid = validate_kubeconfig(ctx.env, context); valid) {
            ctx.out.print("Kubeconfig validated successfully.\n");
        } else {
            ctx.out.flush();
            fmt::print(stderr, "Warning: Kubeconfig validation failed: {}\n", valid.error().message());
            fmt::print(stderr, "The kubeconfig was saved, but you may need to check your cluster connectivity.\n");
        }
    }

    ctx.out.print("\nTo use this context:\n");
    ctx.out.print("  kubectl config use-context {}\n", context);
    return {};
}

}  // namespace zelk::commands::kubernetes
