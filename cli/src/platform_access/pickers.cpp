/*
 * Resolves a project or a bid to exactly one, asking the user only when the text leaves a choice.
 * Each routine lists from the platform, filters the list, and fails with a message on none, or on
 * several where no prompt applies. It indexes its own list with the picker's answer, so the picker
 * items must keep the list's order. The bid routine then fetches that bid's instances and sorts
 * them before returning.
 */
#include "platform_access/pickers.hpp"

#include <cstdio>

#include <fmt/format.h>

#include "output/picker_items.hpp"
#include "output/sort_orders.hpp"
#include "platform_access/account_lists.hpp"
#include "platform_access/bids.hpp"
#include "platform_access/name_matching.hpp"
#include "platform_access/project_lists.hpp"
#include "support/expected.hpp"
#include "term/outside_text.hpp"
#include "util/try_context.hpp"

namespace zelk::platform_access {

namespace models = quorvan::models;

Result<std::size_t> pick_one(context::Prompts& prompts, const char* prompt, const std::vector<std::string>& items) {
    // The picker opens with the first item highlighted; a failure to select is wrapped with the
    // context text.
    ZELK_TRY_ASSIGN_CONTEXT(auto chosen, prompts.select_one(prompt, items, 0), "Failed to get user selection");
    return chosen;
}

Operation<models::ProjectModel> select_project(context::Context& ctx, const ApiConfiguration& config,
                                               std::optional<std::string> project) {
    auto listing = list_projects(config);
    auto listed = co_await listing;
    ZELK_CO_TRY_ASSIGN(auto projects, std::move(listed));
    // An empty account fails before any name is tried, so a named project in an empty account
    // reads as no projects found.
    if (projects.empty()) co_return fail("No projects found for this account");

    if (project) {
        auto kept = retain_projects_named_or_fid(std::move(projects), *project);
        if (kept.empty()) co_return fail(fmt::format("Project '{}' not found", *project));
        // Several matches mean projects share the name, so the message points the user to the FID.
        if (kept.size() > 1)
            co_return fail(fmt::format("Multiple projects match '{}', use FID to disambiguate", *project));
        co_return std::move(kept.front());
    }
    // A single project is taken without prompting.
    if (projects.size() == 1) co_return std::move(projects.front());
    ZELK_CO_TRY_ASSIGN(auto chosen, pick_one(ctx.prompts, "Select project", format_project_items(projects)));
    co_return std::move(projects[chosen]);
}

Operation<BidWithInstances> select_bid_with_instances(context::Context& ctx, const ApiConfiguration& config,
                                                      std::string bid_name) {
    ctx.out.print("Looking for bid '{}'...\n", bid_name);
    auto search = find_bids_by_name(config, bid_name);
    auto found = co_await search;
    ZELK_CO_TRY_ASSIGN(auto bids, std::move(found));
    if (bids.empty()) co_return fail(fmt::format("Bid '{}' not found", bid_name));

    std::size_t chosen = 0;
    if (bids.size() > 1) {
        ctx.out.print("Found {} bids with name '{}':\n", bids.size(), bid_name);
        ZELK_CO_TRY_ASSIGN(auto picked,
                           pick_one(ctx.prompts, "Select which bid to connect to", output::format_bid_items(bids)));
        chosen = picked;
    }
    models::BidModel bid = std::move(bids[chosen]);
    // Copied so that the result can own the project FID apart from the bid that is moved into it.
    std::string project = bid.project;
    ctx.out.print("Found bid '{}' (FID: {}) in project '{}'\n", term::visible(bid.name), term::visible(bid.fid),
                  term::visible(bid.project));
    ctx.out.print("Fetching instances for this bid...\n");

    auto listing = list_bid_instances(config, project, bid.fid);
    auto listed = co_await listing;
    ZELK_CO_TRY_ASSIGN(auto instances, std::move(listed));
    if (instances.empty()) {
        co_return fail(fmt::format("No instances found for bid '{}'. The bid may not have any instances yet.",
                                   term::visible(bid.name)));
    }
    // Instances are put in natural name order before returning, as BidWithInstances states.
    output::name_natural_order(instances);
    ctx.out.print("Found {} instance(s) for bid '{}'\n", instances.size(), term::visible(bid.name));
    co_return BidWithInstances{std::move(instances), std::move(bid), std::move(project)};
}

}  // namespace zelk::platform_access
