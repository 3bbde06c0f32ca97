#pragma once
// The cluster's kubeconfig, fetched over ssh from its host.

#include <chrono>
#include <optional>
#include <string>

#include "commands/kubernetes/kubeconfig/model.hpp"
#include "context/environment.hpp"
#include "util/command_error.hpp"

namespace zelk::commands::kubernetes {

// How long the fetch may send nothing at all before it is given up.
inline constexpr std::chrono::milliseconds fetch_silence_limit = std::chrono::seconds(120);

// `ssh [-i identity] -o StrictHostKeyChecking=accept-new -o ConnectTimeout=10
// ubuntu@{host} cat ~/.kube/config`, its output parsed. More than 16 MiB of
// output, or no byte for `silence_limit`, ends the fetch with an error (ssh
// killed and reaped), and so does what `refuse_unsafe_document` refuses in
// the document (a merge key, a collection as a key). Blocks until ssh has
// finished; prints nothing.
Result<KubeConfig> fetch_remote_kubeconfig(const context::Environment& env, const std::string& host,
                                           const std::optional<std::string>& identity,
                                           std::chrono::milliseconds silence_limit = fetch_silence_limit);

}  // namespace zelk::commands::kubernetes
