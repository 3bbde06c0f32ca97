#pragma once
// Settling on one bid from the name the user typed, as `instance info` and
// `instance delete` do.

#include <string>

#include "context/context.hpp"
#include "models/bid_model.hpp"
#include "platform_access/operation.hpp"
#include "util/command_error.hpp"

namespace zelk::commands::instance {

// Prints "Looking for bid '{name}'..." and asks the platform for the bids of
// that name (the text goes out as the name filter, unchanged). None: the
// text is looked up as a bid FID, and that bid is taken, or the lookup fails
// with "Bid '{name}' not found"; one is taken at once; several print "Found
// {n} bids with name '{name}':" and are offered in the platform's order in
// the picker with the given prompt.
Result<quorvan::models::BidModel> find_named_bid(context::Context& ctx, const platform_access::ApiConfiguration& config,
                                                 const std::string& name, const char* prompt);

}  // namespace zelk::commands::instance
