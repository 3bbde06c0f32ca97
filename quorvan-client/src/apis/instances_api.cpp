/*
 * Builds the query string for GET /v2/instances and sends the request. The page is decoded by
 * decode_get_instances_response and kept wrapped in Received.
 */
#include "apis/instances_api.hpp"

#include "http/form_encoding.hpp"
#include "models/json_writer.hpp"

namespace quorvan::apis {

// Pairs are added in the order of the struct, and an absent optional adds nothing. next_cursor
// goes as JSON text and sort_by as a quoted JSON string. project always goes, even when empty.
// Each list element becomes its own repeated pair, so status_in {"a","b"} adds status_in twice.
// limit goes in decimal.
std::string get_instances_query(const GetInstancesQuery& q) {
    http::QueryBuilder query;
    if (q.next_cursor) query.add("next_cursor", models::write_json_text(*q.next_cursor));
    if (q.sort_by) query.add("sort_by", models::json_string(*q.sort_by));
    if (q.sort_dir) query.add("sort_dir", models::serialize_sort_direction(*q.sort_dir));
    query.add("project", q.project);
    if (q.instance_type) query.add("instance_type", *q.instance_type);
    if (q.region) query.add("region", *q.region);
    for (const auto& v : q.status_in) query.add("status_in", v);
    for (const auto& v : q.order_type_in) query.add("order_type_in", v);
    for (const auto& v : q.bid_fid_in) query.add("bid_fid_in", v);
    for (const auto& v : q.reservation_fid_in) query.add("reservation_fid_in", v);
    if (q.limit) query.add("limit", std::to_string(*q.limit));
    return query.text();
}

Task<ClientResult<Received<models::GetInstancesResponse>, models::GetInstancesV2InstancesGetError>>
get_instances_v2_instances_get(const ApiConfiguration& config, const GetInstancesQuery& query) {
    using E = models::GetInstancesV2InstancesGetError;
    return http::execute<Received<models::GetInstancesResponse>, E>(
        config, {http::Method::Get, "/v2/instances", get_instances_query(query), {}},
        &models::decode_get_instances_response, EndpointErrorReader<E>{}, "models::GetInstancesResponse");
}

}  // namespace quorvan::apis
