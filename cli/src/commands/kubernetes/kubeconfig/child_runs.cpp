#include "commands/kubernetes/kubeconfig/child_runs.hpp"

#include "support/text_excerpt.hpp"
#include "support/utf8.hpp"
#include "term/outside_text.hpp"

namespace zelk::commands::kubernetes {

Result<util::ProcessOutput> run_captured(std::vector<std::string> argv,
                                         std::optional<std::vector<std::string>> environment,
                                         std::optional<std::size_t> capture_limit,
                                         std::optional<std::chrono::milliseconds> silence_limit) {
    util::SpawnOptions options;
    options.argv = std::move(argv);
    options.environment = std::move(environment);
    options.capture_limit = capture_limit;
    options.silence_limit = silence_limit;
    options.stdin_mode = util::Stdio::Null;
    options.stdout_mode = util::Stdio::Capture;
    options.stderr_mode = util::Stdio::Capture;
    return util::run(options);
}

std::string child_error_text(const util::ProcessOutput& output) {
    // Made visible whole, then cut between units as the platform's error
    // bodies are: kubectl quotes what it could not read, which may be most of
    // a fetched file.
    std::string text;
    quorvan::support::append_excerpt(text, term::visible_lines(quorvan::support::to_utf8_lossy(output.stderr_bytes)),
                                     term::visible_unit_end);
    return text;
}

}  // namespace zelk::commands::kubernetes
