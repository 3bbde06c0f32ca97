#pragma once
// `k8s list`: the clusters of every project with their active instance
// counts, as a table or a --json document.

#include "context/context.hpp"
#include "util/command_error.hpp"

namespace zelk::commands::kubernetes {

struct List {
    bool all = false;
    bool json = false;
    friend bool operator==(const List&, const List&) = default;
};

Result<void> run_kubernetes_list(context::Context& ctx, const List& args);

}  // namespace zelk::commands::kubernetes
