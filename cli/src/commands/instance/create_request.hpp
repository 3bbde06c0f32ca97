#pragma once
// The body of a new spot bid, from the values instance create has settled.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "models/request_bodies.hpp"

namespace zelk::commands::instance {

// "$" and the price with exactly two decimals, rounded from the exact value
// of the double, halfway cases to even: 2.5 gives "$2.50", 0.125 "$0.12".
std::string format_limit_price(double price);

// Every value passes through unchecked; the `launch_specification` carries
// no volumes, these SSH keys in this order and the cluster when given.
quorvan::models::CreateBidRequest build_create_bid_request(const std::string& project, const std::string& region,
                                                           const std::string& instance_type, double max_price,
                                                           std::int32_t quantity, const std::string& name,
                                                           std::vector<std::string> ssh_keys,
                                                           std::optional<std::string> cluster);

}  // namespace zelk::commands::instance
