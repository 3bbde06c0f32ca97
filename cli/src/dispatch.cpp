#include "dispatch.hpp"

#include <memory>
#include <utility>

#include <unistd.h>

#include "command_line/parse_cli.hpp"
#include "command_table.hpp"
#include "context/context.hpp"
#include "context/debug_log.hpp"
#include "platform_access/configuration.hpp"
#include "support/expected.hpp"
#include "util/output_buffer.hpp"
#include "util/runtime.hpp"
#include "util/signal_watcher.hpp"

namespace zelk {

namespace {

// Help goes to standard output like any output of a run; usage errors go to
// standard error.
void print_parse_error(const command_line::ParseError& error, context::Output& out, context::ErrorOutput& err) {
    if (error.kind == command_line::ParseError::Kind::Help) {
        out.write(error.message);
        out.flush();
        return;
    }
    err.write(error.message);
}

Result<std::int32_t> parse_and_run(std::vector<std::string> args, context::Environment env, context::Output& out,
                                   context::ErrorOutput& err, context::Prompter& prompter) {
    auto parsed = command_line::parse_cli(command_table(), args);
    if (!parsed) {
        print_parse_error(parsed.error(), out, err);
        return parsed.error().kind == command_line::ParseError::Kind::Help ? 0 : 2;
    }
    if (!parsed->command) return -1;
    const command_line::Invocation& invocation = *parsed->command;
    context::Context ctx(
        out, err, prompter, std::move(env), context::Clock::system(),
        [](const context::Environment& read) { return platform_access::build_api_configuration(read); });
    const context::DebugLog debug_log(ctx.env, ctx.err);
    ZELK_TRY(invocation.run(ctx, invocation.record));
    return 0;
}

Result<std::int32_t> run_routine(std::vector<std::string> args, util::Runtime& runtime) {
    // The watcher lasts until the runtime is dropped, after the tasks the
    // command spawned have been joined.
    runtime.hold(std::make_shared<util::SignalWatch>());
    // Read once, before anything else of the run can depend on it.
    auto env = context::Environment::capture();
    context::DescriptorSink sink(STDOUT_FILENO, util::stdio_buffering(STDOUT_FILENO));
    context::Output out(sink);
    context::DescriptorSink error_sink(STDERR_FILENO, util::Buffering::Unbuffered, "standard error");
    context::ErrorOutput err(out, error_sink);
    context::TerminalPrompter prompter;
    return end_run(out, [&] { return parse_and_run(std::move(args), std::move(env), out, err, prompter); });
}

}  // namespace

Result<std::int32_t> end_run(context::Output& out, const std::function<Result<std::int32_t>()>& routine) {
    Result<std::int32_t> result = 0;
    try {
        result = routine();
    } catch (const context::OutputClosed&) {
        // The reader of standard output has gone: the run ends as a writer
        // ended by SIGPIPE would, without a word more.
        return context::closed_output_status;
    } catch (const context::OutputFailed& failure) {
        return fail(failure.message());
    }
    // What the run's buffer holds must be out before the caller writes
    // again; standard error went out with each write.
    try {
        if (!out.finish()) return context::closed_output_status;
    } catch (const context::OutputFailed& failure) {
        // A run that failed already says why; its output was lost too.
        if (!result) return result;
        return fail(failure.message());
    }
    return result;
}

Result<std::int32_t> dispatch_command(std::vector<std::string> args) {
    if (auto* runtime = util::Runtime::current()) return run_routine(std::move(args), *runtime);
    util::Runtime runtime;
    return run_routine(std::move(args), runtime);
}

}  // namespace zelk
