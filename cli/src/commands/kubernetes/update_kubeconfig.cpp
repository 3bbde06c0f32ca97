#include "commands/kubernetes/update_kubeconfig.hpp"

namespace zelk::commands::kubernetes {

Result<void> run_update_kubeconfig(cli::k8s::UpdateKubeconfig) { return fail("k8s update-kubeconfig is not available in this build"); }

}  // namespace zelk::commands::kubernetes
