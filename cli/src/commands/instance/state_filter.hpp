#pragma once
// The states `instance list --state` filters by.

#include <array>
#include <string_view>
#include <utility>

namespace zelk::commands::instance {

enum class StateFilter {
    Allocated,
    Pending,
    Open,
    Starting,
    Running,
    Paused,
    Preempting,
    Completed,
    Failed,
    Cancelled,
};

// The text typed for each state, in the order they are matched and listed.
inline constexpr std::array<std::pair<std::string_view, StateFilter>, 10> state_choices{{
    {"allocated", StateFilter::Allocated},
    {"pending", StateFilter::Pending},
    {"open", StateFilter::Open},
    {"starting", StateFilter::Starting},
    {"running", StateFilter::Running},
    {"paused", StateFilter::Paused},
    {"preempting", StateFilter::Preempting},
    {"completed", StateFilter::Completed},
    {"failed", StateFilter::Failed},
    {"cancelled", StateFilter::Cancelled},
}};

}  // namespace zelk::commands::instance
