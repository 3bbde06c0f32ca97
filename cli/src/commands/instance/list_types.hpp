#pragma once
// `instance list-types`: the instance types with their spot availability,
// as a table or a --json document.

#include <optional>
#include <string>

#include "context/context.hpp"
#include "util/command_error.hpp"

namespace zelk::commands::instance {

struct ListTypes {
    std::optional<std::string> region;
    bool verbose = false;
    bool json = false;
    friend bool operator==(const ListTypes&, const ListTypes&) = default;
};

Result<void> run_instance_list_types(context::Context& ctx, const ListTypes& args);

}  // namespace zelk::commands::instance
