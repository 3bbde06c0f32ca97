#pragma once
// Turning what the user typed into exactly one project or bid, and
// asking where the text leaves several candidates. The pickers are the
// run's prompts; progress lines go to the run's output.
//
//     ZELK_TRY_ASSIGN(auto project, block_on(config, select_project(ctx, config, args.project)));

#include <optional>
#include <string>
#include <vector>

#include "context/context.hpp"
#include "models/account_models.hpp"
#include "models/bid_model.hpp"
#include "models/instance_model.hpp"
#include "platform_access/operation.hpp"

namespace zelk::platform_access {

// A bid with all of its instances (by name, natural order; never empty) and
// the FID of the project that owns it.
struct BidWithInstances {
    std::vector<quorvan::models::InstanceModel> instances;
    quorvan::models::BidModel bid;
    std::string project;
};

// The project named, or with this FID (exact match); without a text, the
// only project, or the one picked from all of them.
Operation<quorvan::models::ProjectModel> select_project(context::Context& ctx, const ApiConfiguration& config,
                                                        std::optional<std::string> project);

// The bid of this name (picked from when several share it) and its instances.
Operation<BidWithInstances> select_bid_with_instances(context::Context& ctx, const ApiConfiguration& config,
                                                      std::string bid_name);

// The single-choice picker of these routines: first item highlighted, no
// quitting. A failure (no terminal) reads "Failed to get user selection".
Result<std::size_t> pick_one(context::Prompts& prompts, const char* prompt, const std::vector<std::string>& items);

}  // namespace zelk::platform_access
