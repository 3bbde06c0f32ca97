/*
 * Gathers every instance of every project and lets the user pick one to ssh into.
 * gather_candidates lists projects and instance types, then fetches each project's instances
 * through one block_on_all call. It drops terminated and failed instances with
 * classify_ssh_candidate. run_instance_picker sorts the rest newest first and takes a lone running
 * instance at once; otherwise it loops a picker until a running instance is chosen. Instances that
 * are not running and were created more than seven days ago sit behind a toggle item at the end,
 * which flips their visibility.
 */
#include "commands/ssh/picker.hpp"

#include <algorithm>
#include <cstdio>
#include <utility>

#include <fmt/format.h>

#include "commands/ssh/launch.hpp"
#include "models/debug_models.hpp"
#include "output/sort_orders.hpp"
#include "platform_access/pickers.hpp"
#include "support/expected.hpp"
#include "support/join.hpp"
#include "term/outside_text.hpp"
#include "util/log.hpp"

namespace zelk::commands::ssh {

namespace models = quorvan::models;
using models::InstanceStatus;

namespace {

constexpr std::string_view log_target = "_zelk::commands::ssh";
// 7 * 24 * 60 * 60 = 604800 seconds.
constexpr std::int64_t old_after_seconds = 7 * 24 * 60 * 60;

// Each fetch owns its configuration copy, which shares the one HTTP client.
platform_access::Operation<std::vector<platform_access::ProjectInstance>> fetch_project_instances(
    platform_access::ApiConfiguration config, std::string project) {
    // Parameters are taken by value, so the coroutine frame holds its own config and project while
    // the caller's loop moves on.
    auto listing = platform_access::list_instances(config, std::move(project));
    auto instances = co_await listing;
    co_return instances;
}

output::UtcTimestamp to_utc_timestamp(std::chrono::system_clock::time_point at) {
    const auto since_epoch = std::chrono::duration_cast<std::chrono::nanoseconds>(at.time_since_epoch()).count();
    auto seconds = since_epoch / 1'000'000'000;
    auto nanos = since_epoch % 1'000'000'000;
    // Makes the division floor, not truncate. For example, -1500000000 ns truncates to seconds -1
    // and nanos -500000000, which becomes seconds -2 and nanos 500000000, so nanos stays in [0,
    // 1e9).
    if (nanos < 0) {
        nanos += 1'000'000'000;
        seconds -= 1;
    }
    return {seconds, static_cast<std::uint32_t>(nanos)};
}

bool earlier(output::UtcTimestamp left, output::UtcTimestamp right) {
    // Compares seconds first and nanoseconds only on a tie; it is strict, so equal times are not
    // earlier.
    return left.seconds != right.seconds ? left.seconds < right.seconds : left.nanoseconds < right.nanoseconds;
}

Result<std::vector<SshCandidate>> gather_candidates(context::Context& ctx,
                                                    const platform_access::ApiConfiguration& config,
                                                    platform_access::InstanceTypeMap& types) {
    ctx.out.print("Fetching all running instances...\n");
    ZELK_TRY_ASSIGN(auto projects, platform_access::block_on(config, platform_access::list_projects(config)));
    // The debug form escapes controls and format characters but shows
    // letters, and the Hangul fillers are letters that draw nothing.
    ctx.out.print("Found projects: {}\n", term::visible(models::debug_format_model(projects)));

    ZELK_TRY_ASSIGN(auto type_map, platform_access::block_on(config, platform_access::list_instance_types(config)));
    // Passed out through `types` so the picker can still format GPU columns after the candidates
    // are returned.
    types = std::move(type_map);

    // Every project's fetch is created first and then handed to block_on_all in one call, instead
    // of each fetch being awaited in turn.
    std::vector<platform_access::Operation<std::vector<platform_access::ProjectInstance>>> fetches;
    fetches.reserve(projects.size());
    for (const auto& project : projects) {
        ctx.out.print("Fetching instances for project: {}\n", term::visible(project.fid));
        fetches.push_back(fetch_project_instances(config, project.fid));
    }
    ctx.out.print("Created {} fetch tasks\n", fetches.size());
    // Puts the progress lines on screen before the wait for the fetches.
    ctx.out.flush();
    ZELK_TRY_ASSIGN(auto results, platform_access::block_on_all(config, std::move(fetches)));
    ctx.out.print("Successfully fetched instances from {} projects\n", results.size());

    // A set names each dropped status once, in the set's order.
    std::set<InstanceStatus> filtered_out;
    std::vector<SshCandidate> candidates;
    for (auto& project_instances : results) {
        for (auto& entry : project_instances) {
            auto candidate = classify_ssh_candidate(std::move(entry), filtered_out);
            if (candidate) candidates.push_back(std::move(*candidate));
        }
    }
    // The level is checked first, so the names are only built when debug logging is on.
    if (!filtered_out.empty() && util::log::enabled(util::log::Level::Debug)) {
        auto names = format_status_names(filtered_out);
        util::log::emit(util::log::Level::Debug, log_target,
                        "Filtered out instances with statuses: " + quorvan::support::join(names, ", "));
    }
    return candidates;
}

}  // namespace

std::optional<SshCandidate> classify_ssh_candidate(platform_access::ProjectInstance entry,
                                                   std::set<InstanceStatus>& filtered_out) {
    const auto status = entry.instance.status;
    // Only these two statuses are dropped; other statuses that are not running stay as unavailable
    // candidates.
    if (status == InstanceStatus::StatusTerminated || status == InstanceStatus::StatusError) {
        filtered_out.insert(status);
        return std::nullopt;
    }
    return SshCandidate{std::move(entry.instance), std::move(entry.project), status == InstanceStatus::StatusRunning};
}

std::vector<std::string> format_status_names(const std::set<InstanceStatus>& statuses) {
    std::vector<std::string> names;
    for (auto status : statuses) names.emplace_back(models::variant_name(status));
    return names;
}

std::vector<std::size_t> collect_old_unavailable_indices(const std::vector<SshCandidate>& candidates,
                                                         output::UtcTimestamp cutoff) {
    std::vector<std::size_t> old;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        // A running candidate is never old, whatever its age.
        if (candidates[i].running) continue;
        auto created = output::parse_rfc3339(candidates[i].instance.created_at);
        if (created && earlier(*created, cutoff)) old.push_back(i);
    }
    return old;
}

std::vector<std::size_t> collect_visible_indices(std::size_t candidate_count, bool show_old_unavailable,
                                                 const std::vector<std::size_t>& old) {
    std::vector<std::size_t> visible;
    for (std::size_t i = 0; i < candidate_count; ++i) {
        // binary_search needs `old` in ascending order, which collect_old_unavailable_indices
        // gives because it appends indices as i rises.
        if (show_old_unavailable || !std::binary_search(old.begin(), old.end(), i)) visible.push_back(i);
    }
    return visible;
}

std::string format_ssh_instance_item(const SshCandidate& candidate, const platform_access::InstanceTypeMap& types,
                                     std::chrono::system_clock::time_point now) {
    const auto& instance = candidate.instance;
    std::string gpu_part;
    // The GPU column appears only for a known type with GPUs, e.g. 8 GPUs gives " | 8x
    // {gpu_type}".
    if (auto type = types.find(instance.instance_type); type != types.end() && type->second.num_gpus > 0) {
        gpu_part = fmt::format(" | {}x {}", type->second.num_gpus, term::visible(type->second.gpu_type));
    }
    auto text = fmt::format("{} | {}{} | {} | {} | {} | {}", term::visible(instance.name),
                            term::visible(instance.instance_type), gpu_part,
                            term::visible(instance.region.value_or("unknown")), models::variant_name(instance.status),
                            term::visible(instance.created_by), output::format_age(instance.created_at, now));
    if (candidate.running) return text;
    // ANSI red, then a reset, so the colour ends with the item.
    return fmt::format("\x1b[31m{} [unavailable]\x1b[0m", text);
}

Result<void> run_instance_picker(context::Context& ctx, const platform_access::ApiConfiguration& config, bool show) {
    platform_access::InstanceTypeMap types;
    ZELK_TRY_ASSIGN(auto candidates, gather_candidates(ctx, config, types));
    if (candidates.empty()) return fail("No instances found");

    // The sort is stable, so candidates with equal keys keep their fetch order.
    output::stable_sort_by(candidates, [](const SshCandidate& left, const SshCandidate& right) {
        return output::instance_newest_first_order(left, right);
    });

    const auto running = static_cast<std::size_t>(
        std::count_if(candidates.begin(), candidates.end(), [](const SshCandidate& c) { return c.running; }));
    std::optional<std::size_t> chosen;
    // Only a single candidate that is running skips the picker; a single candidate that is not
    // running still goes through it.
    if (candidates.size() == 1 && running == 1) {
        ctx.out.print("Found 1 running instance: {}\n", term::visible(candidates.front().instance.name));
        chosen = 0;
    } else {
        ctx.out.print("Found {} instances ({} running)\n", candidates.size(), running);
        // The cutoff is fixed once, while `now` is read again on each pass so the ages shown stay
        // current.
        const auto cutoff = to_utc_timestamp(ctx.clock.wall_now() - std::chrono::seconds(old_after_seconds));
        const auto old = collect_old_unavailable_indices(candidates, cutoff);
        bool show_old_unavailable = false;
        while (!chosen) {
            const auto visible = collect_visible_indices(candidates.size(), show_old_unavailable, old);
            std::vector<std::string> items;
            items.reserve(visible.size() + 1);
            const auto now = ctx.clock.wall_now();
            for (auto position : visible) items.push_back(format_ssh_instance_item(candidates[position], types, now));
            // The toggle is appended last, so items before it match `visible` one to one.
            if (!old.empty()) {
                items.push_back(
                    show_old_unavailable
                        ? fmt::format("\x1b[90m--- Hide {} old unavailable instances ---\x1b[0m", old.size())
                        : fmt::format("\x1b[90m--- Show {} more old unavailable instances ---\x1b[0m", old.size()));
            }
            ZELK_TRY_ASSIGN(
                auto picked,
                platform_access::pick_one(
                    ctx.prompts, "Select instance to SSH into (unavailable instances cannot be selected)", items));
            // With old candidates present, the last index is the toggle: it flips visibility and
            // redraws instead of choosing.
            if (!old.empty() && picked == items.size() - 1) {
                show_old_unavailable = !show_old_unavailable;
                continue;
            }
            // Maps the picked item back to its position in candidates.
            const auto position = visible[picked];
            const auto& candidate = candidates[position];
            if (candidate.running) {
                chosen = position;
            } else {
                // Refused; the loop shows the picker again.
                ctx.out.print(
                    "\u26a0 Cannot SSH into instance '{}' with status '{}'. Please select a running instance.\n",
                    term::visible(candidate.instance.name), models::variant_name(candidate.instance.status));
            }
        }
    }

    // The instance is moved out first, because clearing candidates would destroy it.
    const auto instance = std::move(candidates[*chosen].instance);
    candidates.clear();
    types.clear();
    return exec_ssh_session(ctx, instance, 0, 1, show);
}

}  // namespace zelk::commands::ssh
