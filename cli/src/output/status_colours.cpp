/*
 * Wraps each bid or cluster status name in a terminal colour chosen by a switch on the status.
 * Statuses that break out of the switch, and any value it does not list, fall through to yellow.
 */
#include "output/status_colours.hpp"

#include "term/colour.hpp"

namespace zelk::output {

using quorvan::models::BidStatus;
using quorvan::models::KubernetesClusterStatus;

std::string colorize_bid_status(BidStatus status) {
    const auto name = quorvan::models::variant_name(status);
    switch (status) {
        case BidStatus::Allocated:
            return term::green(name);
        case BidStatus::Terminated:
            return term::red(name);
        case BidStatus::Paused:
            return term::magenta(name);
        case BidStatus::Open:
        case BidStatus::Preempting:
            break;
    }
    // Open, Preempting and any value the switch does not list end up here.
    return term::yellow(name);
}

std::string colorize_cluster_status(KubernetesClusterStatus status) {
    const auto name = quorvan::models::variant_name(status);
    switch (status) {
        case KubernetesClusterStatus::Available:
            return term::green(name);
        case KubernetesClusterStatus::Terminated:
            return term::red(name);
        case KubernetesClusterStatus::Pending:
            break;
    }
    return term::yellow(name);
}

}  // namespace zelk::output
