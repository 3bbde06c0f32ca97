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

// The instance types (by FID) and the spot availability, both requests in
// flight together; the first failure ends both.
Result<std::pair<api::InstanceTypeMap, std::vector<quorvan::models::AuctionModel>>> join_list_types_fetches(
    const api::ApiConfiguration& config);

}  // namespace zelk::commands::instance
