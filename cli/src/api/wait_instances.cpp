/*
 * Polls a bid and its instances every two seconds until the bid is Allocated with enough instances
 * holding an SSH destination, the bid is Terminated, or ten minutes pass, redrawing one spinner
 * status line per poll. Each cycle fetches the bid first, because the project used to list
 * instances and the default instance count both come from it. Time is read and slept only through
 * ctx.clock, and all text goes through ctx.out. format_elapsed is also used by the SSH wait for
 * its mm:ss display.
 */
#include "api/wait_instances.hpp"

#include <fmt/format.h>

#include "api/bids.hpp"
#include "api/listings.hpp"
#include "support/expected.hpp"
#include "term/outside_text.hpp"
#include "term/spinner.hpp"
#include "util/shell_quote.hpp"

namespace zelk::api {

namespace models = quorvan::models;
using std::chrono::steady_clock;

namespace {

constexpr auto poll_interval = std::chrono::seconds(2);
constexpr auto time_limit = std::chrono::seconds(600);

// An instance counts as ready only when ssh_destination is present and non-empty; a present but
// empty destination counts as still provisioning.
std::uint64_t count_ready(const std::vector<models::InstanceModel>& instances) {
    std::uint64_t ready = 0;
    for (const auto& instance : instances) {
        if (instance.ssh_destination && !instance.ssh_destination->empty()) ++ready;
    }
    return ready;
}

// With 2 ready, 4 expected and 3 listed this gives "<status> | Instances: 2/4 (1 provisioning)";
// when nothing is provisioning the suffix is left off.
std::string status_text(const models::BidModel& bid, std::uint64_t ready, std::int32_t expected, std::uint64_t total) {
    if (total > ready) {
        return fmt::format("{} | Instances: {}/{} ({} provisioning)", models::variant_name(bid.status), ready, expected,
                           total - ready);
    }
    return fmt::format("{} | Instances: {}/{}", models::variant_name(bid.status), ready, expected);
}

}  // namespace

// Negative durations clamp to 0, and minutes are not wrapped into hours: 125 s gives "02:05", 3700
// s gives "61:40".
std::string format_elapsed(steady_clock::duration elapsed) {
    auto seconds = std::chrono::duration_cast<std::chrono::seconds>(elapsed).count();
    if (seconds < 0) seconds = 0;
    return fmt::format("{:02}:{:02}", seconds / 60, seconds % 60);
}

Result<InstanceWaitOutcome> wait_for_instances_running(context::Context& ctx, const ApiConfiguration& config,
                                                       const std::string& bid_fid, const std::string& bid_name,
                                                       std::optional<std::int32_t> expected) {
    const auto& clock = ctx.clock;
    auto& out = ctx.out;
    out.print("Waiting for instance(s) to start... (press Ctrl+C to cancel)\n");
    out.flush();
    const auto start = clock.now();
    std::uint64_t cycle = 0;
    for (;;) {
        // The limit is checked at the top of each cycle, so the wait can overrun ten minutes by
        // one cycle's requests and sleep.
        if (clock.now() - start > time_limit) {
            out.print("\n");
            return fail("Timeout waiting for instances to start (10 minutes)");
        }
        // A failed fetch of the bid or of its instances ends the wait with that error rather than
        // retrying.
        TRY_ASSIGN(auto bid, wait(config, get_bid(config, bid_fid)));
        // Without an explicit count, the target is re-read from the bid on every cycle.
        const std::int32_t wanted = expected.value_or(bid.instance_quantity);
        TRY_ASSIGN(auto instances, wait(config, list_bid_instances(config, bid.project, bid_fid)));

        const std::uint64_t ready = count_ready(instances);
        const std::uint64_t total = instances.size();
        const auto frame = term::spinner_frame(cycle++);
        out.status_line(fmt::format("{} [{}] {}", frame, format_elapsed(clock.now() - start),
                                    status_text(bid, ready, wanted, total)));

        // A negative expectation is met by any count, as zero is.
        const bool enough = wanted <= 0 || static_cast<std::uint64_t>(wanted) <= ready;
        // An Allocated bid with too few ready instances keeps polling; only the pair of conditions
        // ends the wait as Running.
        if (bid.status == models::BidStatus::Allocated && enough) {
            out.print("\n\nAll {} instance(s) are now running!\n", ready);
            out.print("Use 'zelk ssh {}' to connect.\n", util::shell_quote(term::visible(bid_name)));
            out.flush();
            return InstanceWaitOutcome::Running;
        }
        // Termination is returned as an outcome, not an error, so the caller decides what to
        // report.
        if (bid.status == models::BidStatus::Terminated) {
            out.print("\n");
            out.flush();
            return InstanceWaitOutcome::BidTerminated;
        }
        clock.sleep(poll_interval);
    }
}

}  // namespace zelk::api
