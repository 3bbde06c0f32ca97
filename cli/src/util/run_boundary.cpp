/*
 * Runs a routine inside a fresh Runtime and turns its exit status, its error or any exception that
 * escapes into a RunOutcome. run_on_runtime drops the runtime before it converts the result, and
 * run_guarded wraps it so that nothing leaves the noexcept boundary.
 */
#include "util/run_boundary.hpp"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <system_error>

#include "util/runtime.hpp"

namespace zelk::util {

namespace {

RunOutcome panic_outcome(std::string message) {
    // A non-std exception reaches here with no message, yet standard error and the outcome still
    // get readable text.
    if (message.empty()) message = "internal failure without a message";
    std::fprintf(stderr, "internal error: %s\n", message.c_str());
    std::fflush(stderr);
    return RunOutcome{RunOutcome::Kind::Panic, 0, std::move(message)};
}

RunOutcome run_on_runtime(const std::function<Result<std::int32_t>()>& routine) {
    std::unique_ptr<Runtime> runtime;
    try {
        runtime = std::make_unique<Runtime>();
    } catch (const std::system_error& e) {
        // A std::system_error while building the runtime becomes a failure carrying the error
        // code's text, and the routine is never run.
        return RunOutcome{RunOutcome::Kind::Failure, 0, e.code().message()};
    }
    auto result = routine();
    runtime.reset();
    if (result) return RunOutcome{RunOutcome::Kind::Status, *result, {}};
    return RunOutcome{RunOutcome::Kind::Failure, 0, result.error().message()};
}

}  // namespace

RunOutcome run_guarded(const std::function<Result<std::int32_t>()>& routine) noexcept {
    try {
        try {
            return run_on_runtime(routine);
        } catch (const std::bad_alloc&) {
            // The runtime and whatever the run held are gone by now, so the
            // message has room again.
            return RunOutcome{RunOutcome::Kind::Failure, 0, std::string(out_of_memory_message)};
        } catch (const std::exception& e) {
            return panic_outcome(e.what());
        } catch (...) {
            return panic_outcome({});
        }
    } catch (...) {
        // Reached only when building an outcome throws in turn, for instance while allocating its
        // text, so the process aborts rather than let an exception leave a noexcept function.
        std::fputs("uncaught panic at ffi boundary\n", stderr);
        std::fflush(stderr);
        std::abort();
    }
}

}  // namespace zelk::util
