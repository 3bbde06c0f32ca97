#pragma once
// `instance list`: the account's bids as a table or a --json document.

#include <cstdint>
#include <optional>

#include "commands/instance/state_filter.hpp"
#include "context/context.hpp"
#include "util/command_error.hpp"

namespace zelk::commands::instance {

struct List {
    bool all = false;
    std::optional<StateFilter> state;
    std::optional<std::int32_t> limit;
    bool json = false;
    friend bool operator==(const List&, const List&) = default;
};

Result<void> run_instance_list(context::Context& ctx, const List& args);

}  // namespace zelk::commands::instance
