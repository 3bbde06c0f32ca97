#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "util/command_error.hpp"

namespace zelk {

// The whole run: signal watcher, parse, route, exit status. Runs on the
// current runtime (util::Runtime::current()), or on one of its own when
// called outside a run.
Result<std::int32_t> dispatch_command(std::vector<std::string> args);

}  // namespace zelk
