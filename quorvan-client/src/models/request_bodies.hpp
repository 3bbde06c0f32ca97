#pragma once
// The JSON the client writes: the create-bid body and the sort direction
// of the list queries. Compact, keys in declared order, absent optional
// fields left out (never written as null).

#include <cstdint>
#include <string>
#include <string_view>

#include "models/bid_model.hpp"

namespace quorvan::models {

struct CreateBidRequest {
    std::string project;  // project FID
    std::string region;
    std::string instance_type;  // instance-type FID
    std::string limit_price;    // "$" and the price with two decimals
    std::int32_t instance_quantity = 0;
    std::string name;
    LaunchSpecificationModel launch_specification;
};

enum class SortDirection { Asc, Desc };

std::string_view sort_direction_wire(SortDirection direction) noexcept;

// The whole create-bid body.
std::string serialize_create_bid_request(const CreateBidRequest& request);
// The `launch_specification` object, appended where its value goes.
void serialize_launch_specification_model(std::string& out, const LaunchSpecificationModel& launch);
// "\"asc\"" or "\"desc\"": the `sort_dir` query value, quotes included.
std::string serialize_sort_direction(SortDirection direction);

}  // namespace quorvan::models
