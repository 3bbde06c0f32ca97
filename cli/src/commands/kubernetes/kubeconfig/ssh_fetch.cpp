#include "commands/kubernetes/kubeconfig/ssh_fetch.hpp"

#include <cstddef>
#include <vector>

#include <fmt/format.h>

#include "commands/kubernetes/kubeconfig/child_runs.hpp"
#include "commands/kubernetes/kubeconfig/fetched_refusals.hpp"
#include "commands/kubernetes/kubeconfig/yaml_form.hpp"
#include "support/expected.hpp"
#include "term/outside_text.hpp"
#include "util/process.hpp"
#include "util/try_context.hpp"
#include "yaml/composer.hpp"

namespace zelk::commands::kubernetes {

namespace {

// Far more than any kubeconfig; a cluster that sends more is refused
// rather than read into memory without end.
constexpr std::size_t kMaxFetchedBytes = std::size_t{16} << 20;

// "120 s", or "250 ms" for a limit that is no whole number of seconds.
std::string limit_text(std::chrono::milliseconds limit) {
    if (limit.count() % 1000 == 0) return fmt::format("{} s", limit.count() / 1000);
    return fmt::format("{} ms", limit.count());
}

}  // namespace

Result<KubeConfig> fetch_remote_kubeconfig(const context::Environment& env, const std::string& host,
                                           const std::optional<std::string>& identity,
                                           std::chrono::milliseconds silence_limit) {
    std::vector<std::string> argv{"ssh"};
    if (identity) {
        argv.emplace_back("-i");
        argv.push_back(*identity);
    }
    // The destination always starts with the user name, so no host text
    // can be taken for an option of ssh.
    for (const char* word : {"-o", "StrictHostKeyChecking=accept-new", "-o", "ConnectTimeout=10"})
        argv.emplace_back(word);
    const std::string destination = fmt::format("ubuntu@{}", host);
    argv.push_back(destination);
    argv.emplace_back("cat");
    argv.emplace_back("~/.kube/config");

    // Said as it is, not as a failure to run ssh.
    ZELK_TRY(util::refuse_cut_strings(argv, env.entries()));
    ZELK_TRY_ASSIGN_CONTEXT(auto output, run_captured(std::move(argv), env.entries(), kMaxFetchedBytes, silence_limit),
                            "Failed to execute SSH command");
    if (output.silence_exceeded)
        return fail(
            fmt::format("Failed to fetch kubeconfig via SSH: the fetch from {} sent nothing for {} and was ended",
                        term::visible(destination), limit_text(silence_limit)));
    if (output.capture_exceeded)
        return fail(fmt::format("Failed to fetch kubeconfig via SSH: the cluster sent more than {} MiB",
                                kMaxFetchedBytes >> 20));
    if (!output.status.success())
        return fail(fmt::format("Failed to fetch kubeconfig via SSH: {}", child_error_text(output)));
    // Composed once for all: what is refused in the tree is looked for there,
    // since the model drops the keys of list entries that it does not read,
    // and the tags of the keys it keeps, while kubectl reads the cluster's
    // file whole. Looked for first: reading the model stops at a collection
    // where it expects a field's name, and would say only that the file did
    // not read.
    constexpr const char* unreadable = "Failed to parse remote kubeconfig as YAML";
    ZELK_TRY_ASSIGN_CONTEXT(auto document, yaml::compose_first_document(output.stdout_bytes), unreadable);
    ZELK_TRY(refuse_unsafe_document(document));
    ZELK_TRY_ASSIGN_CONTEXT(auto config, read_fetched_kubeconfig(document), unreadable);
    return config;
}

}  // namespace zelk::commands::kubernetes
