#pragma once
// The JSON object of a bid as every --json document shows it (`instance
// list`, `instance info`, `instance create`): the platform's texts as
// received, the plain status name. A command adds the fields of its own.

#include <nlohmann/json.hpp>

#include "models/bid_model.hpp"

namespace zelk::output {

// created_at, fid, instance_quantity, instance_type, limit_price, name,
// project, region (null when absent) and status.
nlohmann::json make_bid_json(const quorvan::models::BidModel& bid);

}  // namespace zelk::output
