#pragma once
// `instance delete`: cancels all active bids, the active bids matching a
// wildcard pattern, one named bid, or one bid picked from the active ones.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "context/context.hpp"
#include "models/bid_model.hpp"
#include "util/command_error.hpp"

namespace zelk::commands::instance {

struct Delete {
    std::optional<std::string> bid_name;
    bool yes = false;
    bool all = false;
    std::optional<std::string> name_pattern;
    friend bool operator==(const Delete&, const Delete&) = default;
};

Result<void> run_instance_delete(context::Context& ctx, const Delete& args);

// Keeps, in order, the bids that are not Terminated and whose whole name
// matches the pattern ("*" any run, "?" one character).
void retain_active_bids_matching(std::vector<quorvan::models::BidModel>& bids, std::string_view pattern);

}  // namespace zelk::commands::instance
