#pragma once
// The one-line texts that pickers show for bids. Each list has
// one text per record, in record order, so a picked position indexes the
// records directly. Statuses appear by plain name, never coloured; the
// platform's texts with their control characters shown as escapes.

#include <string>
#include <vector>

#include "models/bid_model.hpp"

namespace zelk::output {

// "{name} (project: {project}, region: {region or unknown}, status: {status})"
std::vector<std::string> format_bid_items(const std::vector<quorvan::models::BidModel>& bids);

// "{name} | {instance_type} | {region or -} | {status} | {instances}/{quantity}"
std::vector<std::string> format_bid_detail_items(const std::vector<quorvan::models::BidModel>& bids);

}  // namespace zelk::output
