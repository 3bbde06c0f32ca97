#pragma once
// GET /v2/instances: one page of the instances of a project.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "apis/endpoint_support.hpp"
#include "models/json_value.hpp"
#include "models/request_bodies.hpp"

namespace quorvan::apis {

// Query values in the order they are sent.
struct GetInstancesQuery {
    std::optional<models::JsonValue> next_cursor;  // sent as JSON text
    std::optional<std::string> sort_by;            // sent as a JSON string
    std::optional<models::SortDirection> sort_dir;
    std::string project;  // always sent, even when empty
    std::optional<std::string> instance_type;
    std::optional<std::string> region;
    std::vector<std::string> status_in;  // one pair per element
    std::vector<std::string> order_type_in;
    std::vector<std::string> bid_fid_in;
    std::vector<std::string> reservation_fid_in;
    std::optional<std::int32_t> limit;
};

// "?next_cursor=...&project=..." as the endpoint sends it.
std::string get_instances_query(const GetInstancesQuery& query);

// The page comes with its body's size, which the caller counts against what
// one listing may hold.
Task<ClientResult<Received<models::GetInstancesResponse>, models::GetInstancesV2InstancesGetError>>
get_instances_v2_instances_get(const ApiConfiguration& config, const GetInstancesQuery& query);

}  // namespace quorvan::apis
