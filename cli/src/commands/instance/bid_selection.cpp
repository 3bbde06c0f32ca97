/*
 * Settles on one bid from typed text: a name lookup comes first, an FID lookup is the fallback,
 * and a picker decides when several bids share the name.
 */
#include "commands/instance/bid_selection.hpp"

#include <fmt/format.h>

#include "output/picker_items.hpp"
#include "platform_access/bids.hpp"
#include "platform_access/pickers.hpp"
#include "support/expected.hpp"

namespace zelk::commands::instance {

Result<quorvan::models::BidModel> find_named_bid(context::Context& ctx, const platform_access::ApiConfiguration& config,
                                                 const std::string& name, const char* prompt) {
    ctx.out.print("Looking for bid '{}'...\n", name);
    // ZELK_TRY_ASSIGN returns the lookup's failure from this function at once.
    ZELK_TRY_ASSIGN(auto bids, platform_access::block_on(config, platform_access::find_bids_by_name(config, name)));
    if (bids.empty()) {
        // No bid has that name: the text may be a bid's FID instead.
        ZELK_TRY_ASSIGN(auto by_fid, platform_access::block_on(config, platform_access::find_bid_by_fid(config, name)));
        if (!by_fid) return fail(fmt::format("Bid '{}' not found", name));
        return std::move(*by_fid);
    }
    if (bids.size() == 1) return std::move(bids.front());
    ctx.out.print("Found {} bids with name '{}':\n", bids.size(), name);
    ZELK_TRY_ASSIGN(auto chosen, platform_access::pick_one(ctx.prompts, prompt, output::format_bid_items(bids)));
    // The picker items are built from bids in the same order, so the chosen index selects the bid
    // that was shown.
    return std::move(bids[chosen]);
}

}  // namespace zelk::commands::instance
