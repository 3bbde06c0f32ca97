/*
 * Runs `k8s ssh`. It settles on one cluster, then builds an ssh command line for that cluster's
 * control node, as user ubuntu and with an optional identity file. It then either prints that line
 * (--show) or replaces this process with ssh. A successful exec never returns, so the only way
 * back out after the exec is its failure.
 */
#include "commands/kubernetes/ssh.hpp"

#include <fmt/format.h>

#include "commands/kubernetes/shared/missing_kube_host.hpp"
#include "commands/kubernetes/ssh_clusters.hpp"
#include "commands/kubernetes/ssh_identity.hpp"
#include "platform_access/configuration.hpp"
#include "support/expected.hpp"
#include "support/join.hpp"
#include "term/outside_text.hpp"
#include "util/process.hpp"

namespace zelk::commands::kubernetes {

std::vector<std::string> build_kubernetes_ssh_arguments(const std::optional<std::string>& identity,
                                                        const std::string& destination,
                                                        const std::vector<std::string>& command) {
    std::vector<std::string> arguments;
    // This leaves room for the command words plus "-i", the identity and the destination.
    arguments.reserve(command.size() + 3);
    if (identity) {
        arguments.emplace_back("-i");
        arguments.push_back(*identity);
    }
    arguments.push_back(destination);
    arguments.insert(arguments.end(), command.begin(), command.end());
    return arguments;
}

Result<void> run_kubernetes_ssh(context::Context& ctx, const Ssh& args) {
    ZELK_TRY_ASSIGN(auto config, ctx.api());

    ZELK_TRY_ASSIGN(auto cluster, choose_ssh_cluster(ctx, config, args.cluster));
    // An empty kube_host is treated the same as an absent one.
    if (!cluster.kube_host || cluster.kube_host->empty()) {
        return tl::unexpected(make_missing_kube_host_error(cluster.name));
    }
    const std::string destination = fmt::format("ubuntu@{}", *cluster.kube_host);

    // Without an identity the argument list has no "-i", which leaves the choice of key to ssh.
    ZELK_TRY_ASSIGN(auto identity, resolve_cluster_identity(ctx.env, config, cluster, args.identity));
    auto arguments = build_kubernetes_ssh_arguments(identity, destination, args.command);
    // "ssh" is put first so that the same list serves both as the printed command and as the
    // exec's argument vector.
    arguments.insert(arguments.begin(), "ssh");

    if (args.show) {
        ctx.out.print("{}\n", term::visible_command_as_run(arguments));
        return {};
    }
    if (!args.command.empty()) {
        ctx.out.print("Running command on cluster '{}': {}\n", term::visible(cluster.name),
                      quorvan::support::join(args.command, " "));
    } else {
        ctx.out.print("Connecting to cluster '{}' at {}...\n", term::visible(cluster.name),
                      term::visible(*cluster.kube_host));
    }
    // The line must be on screen before this process becomes ssh.
    ctx.out.flush();
    // The environment is passed through explicitly; reaching the next line means the exec failed.
    auto error = util::exec_replace(arguments, ctx.env.entries());
    return fail(fmt::format("Failed to execute ssh: {}", error.message()));
}

}  // namespace zelk::commands::kubernetes
