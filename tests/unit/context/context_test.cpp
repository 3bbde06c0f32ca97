// The parts of a run's context other than the output: the environment read
// once, the prompts and standard error that put the output on screen first,
// and the API configuration built on first use.

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "context/context.hpp"
#include "term/colour.hpp"
#include "test_support/pty_child.hpp"
#include "test_support/run_context.hpp"
#include "util/output_buffer.hpp"

namespace zelk::context {
namespace {

TEST(Environment, LooksUpWholeNamesFirstEntryFirst) {
    const Environment env({"HOMEDIR=/x", "HOME=/home/a", "HOME=/home/b", "EMPTY=", "=odd", "NOEQUALS", "A=b=c"});
    EXPECT_EQ(env.get("HOME"), "/home/a");
    EXPECT_EQ(env.get("EMPTY"), "");
    EXPECT_EQ(env.get("A"), "b=c");
    EXPECT_EQ(env.get("HOM"), std::nullopt);
    EXPECT_EQ(env.get("NOEQUALS"), std::nullopt);
    EXPECT_EQ(env.get(""), std::nullopt);
    EXPECT_EQ(env.entries().size(), 7u);
}

// Records how much of the output had been flushed when each prompt drew.
class FlushWitness final : public Prompter {
  public:
    explicit FlushWitness(const zelk_test::CapturedSink& sink) : sink_(sink) {}
    std::vector<std::size_t> flushes_seen;

    Result<std::size_t> select_one(std::string_view, const std::vector<std::string>&, std::size_t) override {
        flushes_seen.push_back(sink_.flushes);
        return 0;
    }
    Result<std::vector<std::size_t>> select_many(std::string_view, const std::vector<std::string>&,
                                                 const std::vector<bool>&) override {
        flushes_seen.push_back(sink_.flushes);
        return std::vector<std::size_t>{};
    }
    Result<bool> confirm(std::string_view, bool) override {
        flushes_seen.push_back(sink_.flushes);
        return true;
    }

  private:
    const zelk_test::CapturedSink& sink_;
};

TEST(Prompts, TheOutputIsFlushedBeforeEachPromptDraws) {
    zelk_test::CapturedSink sink;
    Output out(sink);
    FlushWitness witness(sink);
    Prompts prompts(out, witness);
    out.write("a\n");
    ASSERT_TRUE(prompts.select_one("pick", {"x"}));
    out.write("b\n");
    ASSERT_TRUE(prompts.select_many("pick", {"x"}));
    ASSERT_TRUE(prompts.confirm("sure?", false));
    EXPECT_EQ(witness.flushes_seen, (std::vector<std::size_t>{1, 2, 3}));
}

TEST(Prompts, OnTheTerminalWhatWasPrintedShowsAboveThePrompt) {
    term::testing::PtyChild child([] {
        DescriptorSink sink(STDOUT_FILENO, util::stdio_buffering(STDOUT_FILENO));
        Output out(sink);
        TerminalPrompter terminal;
        Prompts prompts(out, terminal);
        out.write("Found 3 bids with name 'a':");  // no newline: still buffered
        auto chosen = prompts.select_one("Select which bid", {"alpha", "beta"});
        return chosen ? std::to_string(*chosen) : chosen.error().message();
    });
    child.expect("> alpha");
    child.send("\r");
    child.finish();
    EXPECT_EQ(child.result(), "0");
    const auto printed = child.output().find("Found 3 bids");
    ASSERT_NE(printed, std::string::npos) << child.output();
    EXPECT_LT(printed, child.output().find(term::hide_cursor));
}

// Keeps what is written, each write with how many flushes of standard
// output had come before it.
class OrderedSink final : public OutputSink {
  public:
    explicit OrderedSink(const zelk_test::CapturedSink& out) : out_(out) {}
    std::vector<std::pair<std::string, std::size_t>> writes;
    std::size_t flushes = 0;
    bool gone = false;

    bool write(std::string_view bytes) override {
        writes.emplace_back(std::string(bytes), out_.flushes);
        return !gone;
    }
    bool flush() override {
        ++flushes;
        return !gone;
    }

  private:
    const zelk_test::CapturedSink& out_;
};

TEST(ErrorOutput, EachLineGoesOutAtOnceAfterTheOutputPrintedBeforeIt) {
    zelk_test::CapturedSink out_sink;
    Output out(out_sink);
    OrderedSink err_sink(out_sink);
    ErrorOutput err(out, err_sink);
    out.write("Cancelling 'a'...\n");
    err.print("  Failed to cancel '{}': {}\n", "a", "gone");
    err.write("second\n");
    using Write = std::pair<std::string, std::size_t>;
    EXPECT_EQ(err_sink.writes, (std::vector<Write>{{"  Failed to cancel 'a': gone\n", 1}, {"second\n", 2}}));
    EXPECT_EQ(err_sink.flushes, 2u);

    // A reader of standard error that has gone ends nothing.
    err_sink.gone = true;
    err.write("unread\n");
    out.write("still shown\n");
    EXPECT_EQ(out_sink.text, "Cancelling 'a'...\nstill shown\n");
    EXPECT_FALSE(out.closed());
}

TEST(Context, ApiConfigurationIsBuiltOnFirstUseAndFailuresAreNotKept) {
    zelk_test::CapturedSink sink;
    Output out(sink);
    zelk_test::CapturedSink err_sink;
    ErrorOutput err(out, err_sink);
    zelk_test::ScriptedPrompter prompter;
    int built = 0;
    Context ctx(out, err, prompter, Environment({"QUORVAN_API_KEY=k1"}), Clock::system(),
                [&](const Environment& env) -> Result<quorvan::http::ApiConfiguration> {
                    ++built;
                    if (built == 1) return fail("not yet");
                    quorvan::http::ApiConfiguration config;
                    config.bearer_token = env.get("QUORVAN_API_KEY");
                    return config;
                });
    EXPECT_EQ(built, 0);
    auto first = ctx.api();
    ASSERT_FALSE(first);
    EXPECT_EQ(first.error().message(), "not yet");
    auto second = ctx.api();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->bearer_token, "k1");
    ASSERT_TRUE(ctx.api());
    EXPECT_EQ(built, 2);
}

}  // namespace
}  // namespace zelk::context
