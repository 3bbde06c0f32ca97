#include "commands/instance/delete.hpp"

namespace zelk::commands::instance {

Result<void> run_instance_delete(cli::instance::Delete) { return fail("instance delete is not available in this build"); }

}  // namespace zelk::commands::instance
