#pragma once
// The states `instance list --state` filters by: the text typed for each,
// and the status text the platform is asked for.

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

// The status text the platform filters bids by for a `--state` value: bid
// statuses by their capitalised name, the other states in lower case.
constexpr std::string_view state_filter_text(StateFilter state) noexcept {
    switch (state) {
        case StateFilter::Allocated:
            return "Allocated";
        case StateFilter::Pending:
            return "pending";
        case StateFilter::Open:
            return "Open";
        case StateFilter::Starting:
            return "starting";
        case StateFilter::Running:
            return "running";
        case StateFilter::Paused:
            return "Paused";
        case StateFilter::Preempting:
            return "Preempting";
        case StateFilter::Completed:
            return "completed";
        case StateFilter::Failed:
            return "failed";
        case StateFilter::Cancelled:
            return "cancelled";
    }
    return "";
}

}  // namespace zelk::commands::instance
