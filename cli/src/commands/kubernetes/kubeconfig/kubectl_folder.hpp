#pragma once
// Where the files that kubectl reads during one run live: the cluster's
// file handed to the merge, links for paths kubectl cannot take, and the
// copy the validation reads. kubectl opens them by name after zelk wrote
// them, so they must sit where no other user can rename anything: inside a
// new private (0700) folder whose parent and every folder above it pass
// util::resolve_safe_folder. That parent is chosen before anything is
// fetched, so that a run with nowhere safe to put them fails before it
// fetched or wrote anything.

#include <filesystem>
#include <system_error>

#include <tl/expected.hpp>

#include "context/environment.hpp"
#include "util/command_error.hpp"
#include "util/temporary_file.hpp"

namespace zelk::commands::kubernetes {

// A new private folder "zelk-kubeconfig-{pid}-XXXXXX" in the temporary
// folder (TMPDIR, or /tmp when it is unset, empty or holds ':') when that
// passes the check, else beside the kubeconfig at `kubeconfig` when its
// folder passes (a folder the user owns; one holding ':' does not pass, as
// kubectl would split its name). Neither passing fails with both reasons,
// what would make each pass, and that nothing was fetched or written.
Result<util::TemporaryDirectory> make_kubectl_folder(const context::Environment& env,
                                                     const std::filesystem::path& kubeconfig);

// kubectl splits KUBECONFIG at ':' and has no way to quote it.
bool has_list_separator(const std::filesystem::path& path);

// A temporary file or link in `folder` that could not be made, as the user
// is told: the folder and what the system said.
tl::unexpected<CommandError> temporary_failure(const std::filesystem::path& folder, CommandError cause);
tl::unexpected<CommandError> temporary_failure(const std::filesystem::path& folder, const std::error_code& error);

}  // namespace zelk::commands::kubernetes
