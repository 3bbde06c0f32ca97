#include "commands/instance/list_types.hpp"

namespace zelk::commands::instance {

Result<void> run_instance_list_types(cli::instance::ListTypes) { return fail("instance list-types is not available in this build"); }

}  // namespace zelk::commands::instance
