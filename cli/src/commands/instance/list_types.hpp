#pragma once

#include <utility>
#include <vector>

#include "api/catalogue.hpp"
#include "cli/records.hpp"
#include "context/context.hpp"
#include "models/instance_type_model.hpp"
#include "util/command_error.hpp"

namespace zelk::commands::instance {

Result<void> run_instance_list_types(context::Context& ctx, const cli::instance::ListTypes& args);

}  // namespace zelk::commands::instance
