/*
 * Carries out instance create. It settles the project, SSH keys, optional cluster, bid name, and
 * instance type in its region in that order. Any step can end the run early through
 * ZELK_TRY_ASSIGN or fail. After that, the run either prints a dry-run summary or submits the bid.
 * A created bid is then written as JSON, or as a text report that can be followed by polling until
 * its instances run. The keys sent are the required ones, then either a key matching a local file
 * or the user's picks, each FID at most once.
 */
#include "commands/instance/create.hpp"

#include <algorithm>
#include <cstdio>

#include <fmt/format.h>

#include "commands/instance/create_report.hpp"
#include "commands/instance/create_request.hpp"
#include "output/json_document.hpp"
#include "platform_access/account_lists.hpp"
#include "platform_access/bids.hpp"
#include "platform_access/cluster_picker.hpp"
#include "platform_access/configuration.hpp"
#include "platform_access/instance_type_resolution.hpp"
#include "platform_access/pickers.hpp"
#include "platform_access/poll_instances.hpp"
#include "platform_access/ssh_keys_selection.hpp"
#include "support/expected.hpp"
#include "support/join.hpp"
#include "term/outside_text.hpp"

namespace zelk::commands::instance {

namespace models = quorvan::models;

namespace {

// A linear search that keeps first-seen order; duplicates are dropped, never reordered.
void append_once(std::vector<std::string>& fids, const std::string& fid) {
    if (std::find(fids.begin(), fids.end(), fid) == fids.end()) fids.push_back(fid);
}

std::string joined_names(const platform_access::SshKeyRefs& keys) {
    std::vector<std::string> names;
    // Platform-supplied names pass through term::visible before they are printed.
    for (const auto* key : keys) names.push_back(term::visible(key->name));
    return quorvan::support::join(names, ", ");
}

// The FIDs of the keys the bid authorises: the required ones first, then
// the one matching a local key file, or else those the user picks.
Result<std::vector<std::string>> choose_ssh_keys(context::Context& ctx, const platform_access::SshKeyList& keys) {
    std::vector<std::string> chosen;
    const auto required = platform_access::collect_required_ssh_keys(keys);
    for (const auto* key : required) chosen.push_back(key->fid);
    // Required keys are announced only when there are some.
    if (!required.empty()) ctx.out.print("Including required SSH key(s): {}\n", joined_names(required));

    // A local match ends the choice without any prompt. If the matched key is already among the
    // required ones, it is neither announced nor added again.
    if (const auto* local = platform_access::find_matching_local_ssh_key(keys, ctx.env.get("HOME"))) {
        if (std::find(chosen.begin(), chosen.end(), local->fid) == chosen.end()) {
            ctx.out.print("Using SSH key: {} (matched local key)\n", term::visible(local->name));
            chosen.push_back(local->fid);
        }
        return chosen;
    }
    // The picker appears only when no local key matched. Its picks may repeat required keys, which
    // append_once skips. If nothing is picked, only the required keys remain.
    ZELK_TRY_ASSIGN(auto picked, platform_access::select_ssh_keys(ctx.prompts, keys));
    if (!picked.empty()) {
        ctx.out.print("No local SSH key matched platform keys.\n");
        ctx.out.print("Using SSH key(s): {}\n", joined_names(picked));
        for (const auto* key : picked) append_once(chosen, key->fid);
    }
    return chosen;
}

// After the bid exists: the text report and, when asked, the wait.
Result<void> report_created(context::Context& ctx, const platform_access::ApiConfiguration& config,
                            const models::BidModel& bid, const Create& args) {
    ctx.out.print("{}", format_created_report(bid));
    if (!args.wait && !args.watch) {
        // The name is the platform's: quoted, so that the pasted line runs nothing else.
        ctx.out.print("Use '{}' to check status.\n", term::visible_command({"zelk", "instance", "info"}, {bid.name}));
        ctx.out.print("Use '{}' to connect once running.\n", term::visible_command({"zelk", "ssh"}, {bid.name}));
        return {};
    }
    // Flushed so the report is on screen before polling starts writing.
    ctx.out.flush();
    ZELK_TRY_ASSIGN(auto outcome,
                    platform_access::poll_instances_until_running(ctx, config, bid.fid, bid.name, args.num_instances));
    // Only a terminated bid turns the wait into a failure; any other outcome counts as success.
    if (outcome == platform_access::InstancePollOutcome::BidTerminated)
        return fail("Bid terminated - unable to start instances");
    return {};
}

}  // namespace

Result<void> run_instance_create(context::Context& ctx, const Create& args) {
    ZELK_TRY_ASSIGN(auto config, ctx.api());

    ZELK_TRY_ASSIGN(auto project,
                    platform_access::block_on(config, platform_access::select_project(ctx, config, args.project)));
    ctx.out.print("Using project: {} ({})\n", term::visible(project.name), term::visible(project.fid));

    ZELK_TRY_ASSIGN(auto keys, platform_access::block_on(config, platform_access::list_ssh_keys(config, project.fid)));
    // Without any platform key, the run stops before a cluster or instance type is asked for or
    // fetched.
    if (keys.empty()) {
        return fail(fmt::format("No SSH keys found for project '{}'. Please add SSH keys before creating instances.",
                                term::visible(project.name)));
    }
    ZELK_TRY_ASSIGN(auto ssh_keys, choose_ssh_keys(ctx, keys));

    std::optional<std::string> cluster_fid;
    if (args.k8s) {
        ZELK_TRY_ASSIGN(auto cluster, platform_access::select_cluster_in_project(ctx, config, project.fid, *args.k8s));
        ctx.out.print("Using K8s cluster: {} ({})\n", term::visible(cluster.name), term::visible(cluster.fid));
        cluster_fid = cluster.fid;
    }

    // The name is settled before validation, so the dry-run summary shows the same name a real run
    // would submit.
    const std::string bid_name = args.name ? *args.name : generated_bid_name(ctx.clock.wall_now());

    ctx.out.print("\nValidating...\n");
    ZELK_TRY_ASSIGN(auto fetched, platform_access::fetch_types_and_availability(config));
    // Both names are references into fetched, which lives until the function returns.
    const auto& [types, availability] = fetched;
    ZELK_TRY_ASSIGN(auto chosen,
                    platform_access::resolve_type_in_region(args.instance_type, args.region, types, availability));

    // A dry run ends here, after validation and before any request is built or sent.
    if (args.dry_run) {
        ctx.out.print(
            "{}", format_dry_run_summary(DryRunFacts{bid_name, project, chosen, args.region, args.max_price_per_hour,
                                                     args.num_instances, cluster_fid}));
        return {};
    }

    // The chosen key FIDs are moved into the request; ssh_keys is not read after this line.
    auto request = build_create_bid_request(project.fid, args.region, chosen.fid, args.max_price_per_hour,
                                            args.num_instances, bid_name, std::move(ssh_keys), cluster_fid);
    ctx.out.print("\nCreating bid '{}'...\n", bid_name);
    ZELK_TRY_ASSIGN(auto bid,
                    platform_access::block_on(config, platform_access::create_bid(config, std::move(request))));

    // With --json, the text report is skipped, and so is the wait asked for by --wait or --watch.
    if (args.json) {
        return output::write_json_document(ctx.out, build_created_bid_json(bid));
    }
    return report_created(ctx, config, bid, args);
}

}  // namespace zelk::commands::instance
