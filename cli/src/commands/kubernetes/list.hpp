#pragma once
// `k8s list`: the clusters of every project with their active instance
// counts, as a table or a --json document.

#include <string>
#include <utility>
#include <vector>

#include "context/context.hpp"
#include "models/account_models.hpp"
#include "models/kubernetes_cluster_model.hpp"
#include "platform_access/operation.hpp"
#include "platform_access/project_lists.hpp"
#include "util/command_error.hpp"

namespace zelk::commands::kubernetes {

struct List {
    bool all = false;
    bool json = false;
    friend bool operator==(const List&, const List&) = default;
};

Result<void> run_kubernetes_list(context::Context& ctx, const List& args);

}  // namespace zelk::commands::kubernetes
