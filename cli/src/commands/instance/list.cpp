#include "commands/instance/list.hpp"

namespace zelk::commands::instance {

Result<void> run_instance_list(cli::instance::List) { return fail("instance list is not available in this build"); }

}  // namespace zelk::commands::instance
