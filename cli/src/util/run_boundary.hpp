#pragma once
// The last line between a run and the Python caller: builds the run's
// runtime, runs the routine on the calling thread, drops the runtime, and
// turns every outcome (exit status, command error, internal failure) into a
// plain value that the module can hand to Python.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "util/command_error.hpp"

namespace zelk::util {

// The command error of a run in which an allocation failed: running out of
// memory is the machine's limit, not a fault of zelk.
inline constexpr std::string_view out_of_memory_message =
    "out of memory: the command was stopped when it could not get more memory";

struct RunOutcome {
    enum class Kind {
        Status,   // the routine's exit status
        Failure,  // a command error (its outermost message) or a runtime that could not be built
        Panic,    // an internal failure, already reported on standard error
    };
    Kind kind = Kind::Status;
    std::int32_t status = 0;
    std::string text;
};

// Every exception that escapes `routine` is caught after the runtime has been
// dropped. An allocation failure becomes a failure with
// out_of_memory_message; any other exception is an internal failure, its
// message written to standard error as it is caught.
RunOutcome run_guarded(const std::function<Result<std::int32_t>()>& routine) noexcept;

}  // namespace zelk::util
