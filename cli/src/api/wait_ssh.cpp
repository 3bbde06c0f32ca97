/*
 * Waits for SSH on a destination by running a batch-mode ssh that executes `true` as user ubuntu,
 * every two seconds for up to two minutes, until it exits successfully. Between attempts the
 * status line shows a spinner, the elapsed time and the destination. probe builds its command from
 * ssh_probe_argv, runs it with the context's environment and discards its output.
 */
#include "api/wait_ssh.hpp"

#include <fmt/format.h>

#include "term/outside_text.hpp"
#include "term/spinner.hpp"
#include "util/process.hpp"

namespace zelk::api {

namespace {

constexpr auto probe_interval = std::chrono::seconds(2);
constexpr auto time_limit = std::chrono::seconds(120);

bool probe(const context::Environment& env, const std::string& destination) {
    util::SpawnOptions options;
    options.argv = ssh_probe_argv(destination);
    options.environment = env.entries();
    // What ssh says while the host is not up yet is noise here: read and
    // dropped, so it neither shows nor blocks the child on a full pipe.
    options.stdout_mode = util::Stdio::Capture;
    options.stderr_mode = util::Stdio::Capture;
    auto ended = util::run(options);
    // A failure to spawn counts the same as a failed connection, so the loop keeps probing until
    // the time limit.
    return ended && ended->status.success();
}

}  // namespace

// ConnectTimeout bounds each attempt at 5 seconds; accept-new stores an unknown host key but
// refuses a changed one; BatchMode makes ssh fail instead of prompting.
std::vector<std::string> ssh_probe_argv(const std::string& destination) {
    return {"ssh",
            "-o",
            "ConnectTimeout=5",
            "-o",
            "StrictHostKeyChecking=accept-new",
            "-o",
            "BatchMode=yes",
            "ubuntu@" + destination,
            "true"};
}

Result<void> wait_for_ssh_ready(context::Context& ctx, const std::string& destination) {
    const auto& clock = ctx.clock;
    auto& out = ctx.out;
    out.print("Waiting for SSH to become available... (press Ctrl+C to cancel)");
    out.flush();
    const auto start = clock.now();
    std::uint64_t cycle = 0;
    for (;;) {
        // Checked before each probe, and a probe can itself take up to its 5-second connect
        // timeout, so the wait can run past 120 seconds by one probe plus one interval.
        if (clock.now() - start > time_limit) {
            out.print("\n");
            out.flush();
            return fail("Timeout waiting for SSH to become available (2 minutes)");
        }
        if (probe(ctx.env, destination)) {
            // The final status line replaces the spinner line and ends it with a newline.
            out.status_line("SSH is ready!\n");
            return {};
        }
        const auto frame = term::spinner_frame(cycle++);
        out.status_line(fmt::format("{} [{}] Waiting for SSH on {}...", frame, format_elapsed(clock.now() - start),
                                    term::visible(destination)));
        clock.sleep(probe_interval);
    }
}

}  // namespace zelk::api
