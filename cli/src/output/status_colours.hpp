#pragma once
// Bid and cluster statuses as coloured words for the status column of tables
// and info screens. The escapes are written whatever stdout is; plain output
// (JSON, picker items) uses the status name instead.

#include <string>

#include "models/status_enums.hpp"

namespace zelk::output {

// Open and Preempting yellow, Allocated green, Terminated red, Paused magenta.
std::string colorize_bid_status(quorvan::models::BidStatus status);

// Pending yellow, Available green, Terminated red.
std::string colorize_cluster_status(quorvan::models::KubernetesClusterStatus status);

}  // namespace zelk::output
