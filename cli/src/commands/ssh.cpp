/*
 * run_ssh ignores its arguments and always fails as unavailable.
 */
#include "commands/ssh.hpp"

namespace zelk::commands::ssh {

Result<void> run_ssh(cli::SshArgs) { return fail("ssh is not available in this build"); }

}  // namespace zelk::commands::ssh
