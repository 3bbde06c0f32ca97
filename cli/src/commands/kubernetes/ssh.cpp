#include "commands/kubernetes/ssh.hpp"

namespace zelk::commands::kubernetes {

Result<void> run_k8s_ssh(cli::k8s::Ssh) { return fail("k8s ssh is not available in this build"); }

}  // namespace zelk::commands::kubernetes
