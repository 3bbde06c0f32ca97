#pragma once
// Runs against the stand-in platform on the real standard output and
// terminal: for the pickers, whose behaviour without a terminal or in a
// pseudo-terminal is what a test shows.

#include <fcntl.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "platform_access/configuration.hpp"
#include "test_support/run_context.hpp"
#include "util/output_buffer.hpp"

namespace zelk_test {

// A run on the real standard output and terminal, against the platform.
template <class Platform>
TestRunOptions real_run(const Platform& platform) {
    return {.env = platform_env(platform), .clock = {}, .real_streams = true};
}

inline zelk::platform_access::ApiConfiguration configuration_of(zelk::context::Context& ctx) {
    auto config = ctx.api();
    if (!config) throw std::runtime_error(config.error().message());
    return std::move(*config);
}

// Runs `body` with standard input on /dev/null, so no prompt can be shown,
// and gives what it printed on standard output with its outcome.
template <class Body>
std::pair<std::string, std::string> without_terminal(Body body) {
    const int saved = dup(STDIN_FILENO);
    const int null = open("/dev/null", O_RDONLY);
    dup2(null, STDIN_FILENO);
    close(null);
    testing::internal::CaptureStdout();
    std::string outcome = body();
    zelk::util::flush_output_buffers();
    std::string printed = testing::internal::GetCapturedStdout();
    dup2(saved, STDIN_FILENO);
    close(saved);
    return {printed, outcome};
}

}  // namespace zelk_test
