#include "commands/kubernetes/list.hpp"

namespace zelk::commands::kubernetes {

Result<void> run_k8s_list(cli::k8s::List) { return fail("k8s list is not available in this build"); }

}  // namespace zelk::commands::kubernetes
