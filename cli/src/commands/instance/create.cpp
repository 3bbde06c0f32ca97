#include "commands/instance/create.hpp"

namespace zelk::commands::instance {

Result<void> run_instance_create(cli::instance::Create) { return fail("instance create is not available in this build"); }

}  // namespace zelk::commands::instance
