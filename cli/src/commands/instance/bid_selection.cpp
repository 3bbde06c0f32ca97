#include "commands/instance/bid_selection.hpp"

#include <fmt/format.h>

#include "api/bids.hpp"
#include "api/pickers.hpp"
#include "output/picker_items.hpp"
#include "support/expected.hpp"

namespace zelk::commands::instance {

Result<quorvan::models::BidModel> find_named_bid(context::Context& ctx, const api::ApiConfiguration& config,
                                                 const std::string& name, const char* prompt) {
    ctx.out.print("Looking for bid '{}'...\n", name);
    TRY_ASSIGN(auto bids, api::wait(config, api::find_bids_by_name(config, name)));
    if (bids.empty()) {
        // No bid has that name: the text may be a bid's FID instead.
        TRY_ASSIGN(auto by_fid, api::wait(config, api::find_bid_by_fid(config, name)));
        if (!by_fid) return fail(fmt::format("Bid '{}' not found", name));
        return std::move(*by_fid);
    }
    if (bids.size() == 1) return std::move(bids.front());
    ctx.out.print("Found {} bids with name '{}':\n", bids.size(), name);
    TRY_ASSIGN(auto chosen, api::pick_one(ctx.prompts, prompt, output::format_bid_items(bids)));
    return std::move(bids[chosen]);
}

}  // namespace zelk::commands::instance
