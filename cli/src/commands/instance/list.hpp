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

using InstanceListFetches = std::tuple<std::vector<quorvan::models::BidModel>, api::InstanceTypeMap,
                                       std::vector<quorvan::models::TeammateResponse>>;

// The bids (all pages, or one page with a limit), the instance types and the
// teammates, in flight together; the first failure ends all three.
Result<InstanceListFetches> join_instance_list_fetches(const api::ApiConfiguration& config,
                                                       std::optional<std::string> status,
                                                       std::optional<std::int32_t> limit);

}  // namespace zelk::commands::instance
