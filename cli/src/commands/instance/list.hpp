#pragma once
// `instance list`: the account's bids as a table or a --json document.

#include <tuple>
#include <vector>

#include "api/catalogue.hpp"
#include "api/operation.hpp"
#include "cli/records.hpp"
#include "context/context.hpp"
#include "models/account_models.hpp"
#include "models/bid_model.hpp"
#include "util/command_error.hpp"

namespace zelk::commands::instance {

Result<void> run_instance_list(context::Context& ctx, const cli::instance::List& args);

}  // namespace zelk::commands::instance
