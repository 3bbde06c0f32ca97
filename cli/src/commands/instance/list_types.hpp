#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "context/context.hpp"
#include "models/instance_type_model.hpp"
#include "platform_access/account_lists.hpp"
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
