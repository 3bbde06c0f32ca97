#include "commands/kubernetes/info.hpp"

namespace zelk::commands::kubernetes {

Result<void> run_k8s_info(cli::k8s::Info) { return fail("k8s info is not available in this build"); }

}  // namespace zelk::commands::kubernetes
