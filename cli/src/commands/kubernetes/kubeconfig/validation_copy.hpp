#pragma once
// What the validation hands kubectl: the part of the written kubeconfig
// that `kubectl version --context` reads, taken from the very text that was
// written. Only the context, its cluster and its user are copied, so a copy
// left behind by a run that was killed holds no other credential of the
// user's. The copy lives in another folder than the kubeconfig, so each
// relative file path kubectl would resolve from the kubeconfig's folder is
// made absolute against that folder, as kubectl resolves it there.

#include <filesystem>
#include <string>
#include <string_view>

#include "util/command_error.hpp"

namespace zelk::commands::kubernetes {

// The copy of `written` (the kubeconfig text as written at `kubeconfig`) for
// `--context {context}`: its top-level fields as written, the first context
// of that name, the first cluster and the first user of the names it gives,
// and of these nothing else changed but `certificate-authority`,
// `client-certificate`, `client-key` and `tokenFile` holding a relative path,
// now joined to the kubeconfig's folder and cleaned as kubectl joins them.
Result<std::string> validation_copy(std::string_view written, const std::filesystem::path& kubeconfig,
                                    const std::string& context);

}  // namespace zelk::commands::kubernetes
