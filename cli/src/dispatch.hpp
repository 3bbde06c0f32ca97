#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "context/output.hpp"
#include "util/command_error.hpp"

namespace zelk {

// The whole run: signal watcher, parse, the table's command on a fresh
// context, exit status. Runs on the current runtime
// (util::Runtime::current()), or on one of its own when called outside a run.
Result<std::int32_t> dispatch_command(std::vector<std::string> args);

// How a run ends: `routine`'s status or error, after the last of `out` is
// flushed; 141 and nothing more once the reader of `out` has gone, whether
// the routine found that out or the last flush does; the error naming the
// reason when a write or the last flush failed otherwise (unless the
// routine's own error came first).
Result<std::int32_t> end_run(context::Output& out, const std::function<Result<std::int32_t>()>& routine);

}  // namespace zelk
