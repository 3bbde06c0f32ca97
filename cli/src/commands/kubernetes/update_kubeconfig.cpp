#include "commands/kubernetes/update_kubeconfig.hpp"

#include "commands/kubernetes/kubeconfig/backup.hpp"
#include "commands/kubernetes/kubeconfig/credentials.hpp"
#include "commands/kubernetes/kubeconfig/fetched_refusals.hpp"
#include "commands/kubernetes/kubeconfig/kubectl.hpp"
#include "commands/kubernetes/kubeconfig/kubectl_folder.hpp"
#include "commands/kubernetes/kubeconfig/local_file.hpp"
#include "commands/kubernetes/kubeconfig/lock.hpp"
#include "commands/kubernetes/kubeconfig/rename.hpp"
#include "commands/kubernetes/kubeconfig/ssh_fetch.hpp"
#include "commands/kubernetes/shared/active_status.hpp"
#include "commands/kubernetes/shared/missing_kube_host.hpp"
#include "commands/kubernetes/ssh_identity.hpp"
#include "output/cluster_items.hpp"
#include "output/sort_orders.hpp"
#include "platform_access/cluster_picker.hpp"
#include "platform_access/configuration.hpp"
#include "platform_access/pickers.hpp"
#include "support/expected.hpp"
#include "term/outside_text.hpp"
#include "util/file.hpp"
#include "util/try_context.hpp"

namespace zelk::commands::kubernetes {

namespace models = quorvan::models;

namespace {

// The cluster named on the command line (whatever its status), or the one
// the user picks among the project's clusters that are not terminated.
Result<models::KubernetesClusterModel> choose_cluster(context::Context& ctx,
                                                      const platform_access::ApiConfiguration& config,
                                                      const std::string& project,
                                                      const std::optional<std::string>& cluster) {
    if (cluster) return platform_access::select_cluster_in_project(ctx, config, project, *cluster);
    ZELK_TRY_ASSIGN(auto clusters, platform_access::fetch_clusters_to_pick(ctx, config, project));
    retain_clusters_not_terminated(clusters);
    if (clusters.empty()) return fail("No active clusters found");
    output::sort_clusters(clusters);
    return platform_access::pick_cluster(ctx, std::move(clusters), "Select cluster", output::cluster_status_item);
}

// Whether the user lets existing entries be replaced; the summary is shown
// either way.
Result<bool> accept_conflict(context::Context& ctx, const KubeConfigConflict& conflict, const std::string& context,
                             bool yes) {
    ctx.out.print("\nExisting kubeconfig entries for '{}' will be replaced:\n", term::visible(context));
    ctx.out.write(format_kubeconfig_changes(conflict.old_side, conflict.new_side));
    if (yes) return true;
    ZELK_TRY_ASSIGN_CONTEXT(const bool answer, ctx.prompts.confirm("Do you want to continue?", true),
                            "Failed to get user confirmation");
    return answer;
}

}  // namespace

Result<void> run_kubernetes_update_kubeconfig(context::Context& ctx, const UpdateKubeconfig& args) {
    ZELK_TRY_ASSIGN(auto config, ctx.api());

    auto project_selection = platform_access::select_project(ctx, config, std::nullopt);
    ZELK_TRY_ASSIGN(auto project, platform_access::block_on(config, std::move(project_selection)));

    ZELK_TRY_ASSIGN(auto cluster, choose_cluster(ctx, config, project.fid, args.cluster));
    ZELK_TRY(refuse_unnameable_cluster(cluster.name));
    if (!cluster.kube_host || cluster.kube_host->empty())
        return tl::unexpected(make_missing_kube_host_error(cluster.name));
    const std::string& host = *cluster.kube_host;
    const std::string context = kubeconfig_context_name(cluster.name);

    ZELK_TRY_ASSIGN(auto path, locate_kubeconfig(ctx.env));
    // Chosen before the fetch: a run with nowhere safe for kubectl's files
    // fails before it has fetched or written anything.
    ZELK_TRY_ASSIGN(const auto kubectl_folder, make_kubectl_folder(ctx.env, path));

    ZELK_TRY_ASSIGN(auto identity, resolve_cluster_identity(ctx.env, config, cluster, args.identity));

    ctx.out.print("Fetching kubeconfig from cluster '{}' ({})...\n", term::visible(cluster.name), term::visible(host));
    ctx.out.flush();
    ZELK_TRY_ASSIGN(auto fetched, fetch_remote_kubeconfig(ctx.env, host, identity));
    // Checked before anything is written: the file comes from the cluster.
    ZELK_TRY(refuse_unsafe_entries(fetched, context));
    auto programs = credential_programs(fetched);
    const KubeConfig renamed = rename_kubeconfig_entries(std::move(fetched), cluster.name, host);

    // Where there is no kubeconfig yet, it keeps no context: judged before
    // the lock, which makes the file's folder, so that this refusal leaves
    // the filesystem as it found it too.
    if (!util::path_exists(path)) ZELK_TRY(refuse_undefined_context(nullptr, renamed, context));

    // kubectl's own lock, held from reading the local file to writing it.
    ZELK_TRY_ASSIGN(auto lock, lock_kubeconfig(path));

    ZELK_TRY(refuse_read_only_kubeconfig(path));
    ZELK_TRY_ASSIGN(auto local, read_local_kubeconfig(path));
    // The merge keeps a local context that the cluster's file has none for:
    // only now is it known whether the written file defines its current one.
    // Still before the backup and any write, as every refusal of the
    // cluster's file; the lock file goes with the lock, and its folder was
    // there already (the file was).
    ZELK_TRY(refuse_undefined_context(local ? &*local : nullptr, renamed, context));

    const auto conflict = find_conflicting_kubeconfig_entries(local ? &*local : nullptr, renamed, context);
    if (conflict) {
        ZELK_TRY_ASSIGN(auto accepted, accept_conflict(ctx, *conflict, context, args.yes));
        if (!accepted) {
            ctx.out.print("Aborted.\n");
            return {};
        }
    }

    if (util::path_exists(path) && !args.no_backup) {
        ZELK_TRY_ASSIGN(auto backup,
                        backup_kubeconfig(path, std::chrono::system_clock::to_time_t(ctx.clock.wall_now())));
        ctx.out.print("Created backup: {}\n", path_text(backup));
    }

    ctx.out.flush();
    ZELK_TRY_ASSIGN(auto merged, merge_kubeconfig_with_kubectl(ctx.env, kubectl_folder.path(), path,
                                                               local ? &*local : nullptr, renamed, context));
    ZELK_TRY_ASSIGN(const auto written, write_kubeconfig(path, merged));
    lock.remove();
    ctx.out.print("Updated kubeconfig at {}\n", path_text(path));

    // Validation reads what was written, where the context may name a user
    // that the cluster's file did not replace.
    programs = programs_to_name(std::move(programs), merged, context);
    if (!programs.empty()) {
        // Validation would run these programs.
        ctx.err.write(format_credential_program_warning(programs, context));
    } else if (!args.skip_validation) {
        ctx.out.print("Validating kubeconfig...\n");
        ctx.out.flush();
        if (auto valid = validate_kubeconfig(ctx.env, kubectl_folder.path(), path, written, context); valid) {
            ctx.out.print("Kubeconfig validated successfully.\n");
        } else {
            ctx.err.print("Warning: Kubeconfig validation failed: {}\n", valid.error().message());
            ctx.err.write("The kubeconfig was saved, but you may need to check your cluster connectivity.\n");
        }
    }

    ctx.out.print("\nTo use this context:\n");
    ctx.out.print("  {}\n", term::visible_command({"kubectl", "config", "use-context"}, {context}));
    return {};
}

}  // namespace zelk::commands::kubernetes
