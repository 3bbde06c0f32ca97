#include "platform_access/poll_ssh.hpp"

#include <variant>

#include <fmt/format.h>

#include "platform_access/poll_until.hpp"
#include "support/expected.hpp"
#include "term/outside_text.hpp"
#include "util/process.hpp"

namespace zelk::platform_access {

namespace {

constexpr PollLimits limits{std::chrono::seconds(2), std::chrono::seconds(120),
                            "Timeout waiting for SSH to become available (2 minutes)"};

bool probe(const context::Environment& env, const std::string& destination) {
    util::SpawnOptions options;
    options.argv = ssh_probe_argv(destination);
    options.environment = env.entries();
    // What ssh says while the host is not up yet is noise here: read and
    // dropped, so it neither shows nor blocks the child on a full pipe.
    options.stdout_mode = util::Stdio::Capture;
    options.stderr_mode = util::Stdio::Capture;
    auto ended = util::run(options);
    return ended && ended->status.success();
}

}  // namespace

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

Result<void> poll_ssh_until_ready(context::Context& ctx, const std::string& destination) {
    // A probe that cannot start would look like a host that is not up yet,
    // for the whole two minutes.
    ZELK_TRY(util::refuse_cut_strings(ssh_probe_argv(destination), ctx.env.entries()));
    ctx.out.print("Waiting for SSH to become available... (press Ctrl+C to cancel)");
    ctx.out.flush();
    using Answered = std::optional<std::monostate>;
    ZELK_TRY(poll_until<std::monostate>(ctx, limits, [&](PollProgress& progress) -> Result<Answered> {
        if (probe(ctx.env, destination)) {
            ctx.out.status_line("SSH is ready!\n");
            return std::monostate{};
        }
        progress.show(fmt::format("Waiting for SSH on {}...", term::visible(destination)));
        return Answered();
    }));
    return {};
}

}  // namespace zelk::platform_access
