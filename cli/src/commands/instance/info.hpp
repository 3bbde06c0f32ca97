/*
 * Arguments of instance info: an optional bid name, with a picker used when it is absent, and
 * whether to print JSON.
 */
#pragma once

#include <optional>
#include <string>

#include "context/context.hpp"
#include "util/command_error.hpp"

namespace zelk::commands::instance {

struct Info {
    std::optional<std::string> bid_name;
    bool json = false;
    friend bool operator==(const Info&, const Info&) = default;
};

Result<void> run_instance_info(context::Context& ctx, const Info& args);

}  // namespace zelk::commands::instance
