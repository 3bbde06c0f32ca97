#include "commands/instance/info.hpp"

namespace zelk::commands::instance {

Result<void> run_instance_info(cli::instance::Info) { return fail("instance info is not available in this build"); }

}  // namespace zelk::commands::instance
