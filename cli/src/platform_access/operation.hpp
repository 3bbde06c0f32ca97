#pragma once
// API operations are coroutines (Operation<T>) so that a command can have
// several in flight at once.  A command body runs them to their end on its
// own thread with `block_on` (one), `block_on_together` (several of
// different kinds; the first failure ends the block and abandons the others)
// or `block_on_all` (many of one kind, such as one per project).
//
//     ZELK_TRY_ASSIGN(auto config, ctx.api());
//     ZELK_TRY_ASSIGN(auto projects, block_on(config, list_projects(config)));
//     ZELK_TRY_ASSIGN(auto lists, block_on_together(config, list_bids(config, std::nullopt, status, limit),
//                                                   list_instance_types(config), list_teammates(config)));
//     auto& [bids, types, teammates] = lists;

#include <tuple>
#include <utility>
#include <vector>

#include "http/api_configuration.hpp"
#include "http/drive.hpp"
#include "http/task.hpp"
#include "util/command_error.hpp"

namespace zelk::platform_access {

using quorvan::http::ApiConfiguration;

template <class T>
using Operation = quorvan::http::Task<Result<T>>;

template <class T>
Result<T> block_on(const ApiConfiguration& config, Operation<T> operation) {
    return quorvan::http::block_on(*config.http_client, std::move(operation));
}

template <class... Ts>
Result<std::tuple<Ts...>> block_on_together(const ApiConfiguration& config, Operation<Ts>... operations) {
    return quorvan::http::block_on_together<CommandError, Ts...>(*config.http_client, std::move(operations)...);
}

template <class T>
Result<std::vector<T>> block_on_all(const ApiConfiguration& config, std::vector<Operation<T>> operations) {
    return quorvan::http::block_on_all<T, CommandError>(*config.http_client, std::move(operations));
}

}  // namespace zelk::platform_access
