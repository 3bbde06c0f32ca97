#pragma once
// A run's context for tests of command bodies and the helpers they call:
// standard output and error captured in memory (or the process's own
// streams), a scripted prompter (or the terminal), an environment given
// entry by entry, and a clock that moves only when the code under test
// sleeps.
//
//     zelk_test::TestRun run({.env = zelk_test::platform_env(platform)});
//     run.prompter.answers.push_back(std::size_t{1});
//     auto result = run_instance_delete(run.ctx, args);
//     EXPECT_EQ(run.sink.text, "...");
//     EXPECT_EQ(run.err_sink.text, "...");

#include <chrono>
#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <unistd.h>

#include "context/context.hpp"
#include "http/http_client.hpp"
#include "platform_access/configuration.hpp"

namespace zelk_test {

// Keeps what is written; after `close_after` bytes the reader is gone, as
// with `zelk ... | head -c N`.
class CapturedSink final : public zelk::context::OutputSink {
  public:
    std::string text;
    std::optional<std::size_t> close_after;
    std::size_t flushes = 0;

    bool write(std::string_view bytes) override {
        if (close_after && text.size() + bytes.size() > *close_after) {
            text.append(bytes.substr(0, *close_after - text.size()));
            closed_ = true;
        }
        if (closed_) return false;
        text.append(bytes);
        return true;
    }
    bool flush() override {
        ++flushes;
        return !closed_;
    }

  private:
    bool closed_ = false;
};

// Answers prompts from a script in order; a prompt with no answer left, or
// of another kind than the next answer, fails as a prompt without a
// terminal does. What each prompt showed is kept, together with how much
// output had been flushed before it drew.
class ScriptedPrompter final : public zelk::context::Prompter {
  public:
    using Answer = std::variant<std::size_t, std::vector<std::size_t>, bool>;
    struct Asked {
        std::string prompt;
        std::vector<std::string> items;
    };

    std::deque<Answer> answers;
    std::vector<Asked> asked;

    zelk::Result<std::size_t> select_one(std::string_view prompt, const std::vector<std::string>& items,
                                         std::size_t) override {
        return next<std::size_t>(prompt, items);
    }
    zelk::Result<std::vector<std::size_t>> select_many(std::string_view prompt, const std::vector<std::string>& items,
                                                       const std::vector<bool>&) override {
        return next<std::vector<std::size_t>>(prompt, items);
    }
    zelk::Result<bool> confirm(std::string_view prompt, bool) override { return next<bool>(prompt, {}); }

  private:
    template <class T>
    zelk::Result<T> next(std::string_view prompt, const std::vector<std::string>& items) {
        asked.push_back({std::string(prompt), items});
        if (answers.empty() || !std::holds_alternative<T>(answers.front())) {
            return tl::unexpected(zelk::CommandError("not a terminal"));
        }
        T answer = std::get<T>(answers.front());
        answers.pop_front();
        return answer;
    }
};

// Time that passes only when the code sleeps, by `step` per sleep.
struct FakeTime {
    explicit FakeTime(std::chrono::steady_clock::duration per_sleep = std::chrono::seconds(1)) : step(per_sleep) {}
    std::chrono::steady_clock::duration step;
    std::chrono::steady_clock::time_point now{std::chrono::hours(1000)};
    std::chrono::system_clock::time_point wall_now{std::chrono::sys_days{std::chrono::year{2026} / 1 / 2}};
    std::vector<std::chrono::steady_clock::duration> sleeps;

    zelk::context::Clock clock() {
        return zelk::context::Clock{[this] { return now; },
                                    [this](std::chrono::steady_clock::duration d) {
                                        sleeps.push_back(d);
                                        now += step;
                                        wall_now +=
                                            std::chrono::duration_cast<std::chrono::system_clock::duration>(step);
                                    },
                                    [this] { return wall_now; }};
    }
};

// The key and address of a stand-in platform as a run's environment reads them.
template <class Platform>
std::vector<std::string> platform_env(const Platform& platform) {
    return {"QUORVAN_API_KEY=test-key", "QUORVAN_API_URL=" + platform.url()};
}

struct TestRunOptions {
    std::vector<std::string> env = {};
    std::optional<zelk::context::Clock> clock = {};
    // Standard output and error and the terminal's prompts, for tests that
    // capture the process's streams or drive a pseudo-terminal.
    bool real_streams = false;
    // Time-outs of the HTTP client shorter than a run's, to see one at work
    // within a test.
    std::optional<quorvan::http::HttpClientLimits> http_limits = {};
};

class TestRun {
  public:
    explicit TestRun(TestRunOptions options = {})
        : stdio_(STDOUT_FILENO, zelk::util::stdio_buffering(STDOUT_FILENO)),
          stderr_(STDERR_FILENO, zelk::util::Buffering::Unbuffered, "standard error"),
          out(options.real_streams ? static_cast<zelk::context::OutputSink&>(stdio_)
                                   : static_cast<zelk::context::OutputSink&>(sink)),
          err(out, options.real_streams ? static_cast<zelk::context::OutputSink&>(stderr_)
                                        : static_cast<zelk::context::OutputSink&>(err_sink)),
          ctx(out, err,
              options.real_streams ? static_cast<zelk::context::Prompter&>(terminal_)
                                   : static_cast<zelk::context::Prompter&>(prompter),
              zelk::context::Environment(std::move(options.env)),
              options.clock ? std::move(*options.clock) : zelk::context::Clock::system(),
              [limits = options.http_limits](const zelk::context::Environment& env) {
                  auto config = zelk::platform_access::build_api_configuration(env);
                  if (config && limits) config->http_client = quorvan::http::HttpClient::create({}, *limits).value();
                  return config;
              }) {}
    TestRun(const TestRun&) = delete;
    TestRun& operator=(const TestRun&) = delete;

    CapturedSink sink;      // standard output
    CapturedSink err_sink;  // standard error
    ScriptedPrompter prompter;

  private:
    zelk::context::DescriptorSink stdio_;
    zelk::context::DescriptorSink stderr_;
    zelk::context::TerminalPrompter terminal_;

  public:
    zelk::context::Output out;
    zelk::context::ErrorOutput err;
    zelk::context::Context ctx;
};

}  // namespace zelk_test
