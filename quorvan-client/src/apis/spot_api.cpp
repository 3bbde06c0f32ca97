/*
 * Request functions for the spot endpoints, each a single call to http::execute. Each call names
 * its method, a path with encoded bid fids, a query string, a body, a success decoder and
 * EndpointErrorReader for error bodies. Only the listing builds a query string, and only bid
 * creation sends a body.
 */
#include "apis/spot_api.hpp"

#include "http/form_encoding.hpp"
#include "models/json_writer.hpp"

namespace quorvan::apis {

// Unlike the instances query, project is sent only when set. status is sent as a quoted JSON
// string, as sort_by is, while name, region and instance_type go as plain text. limit goes in
// decimal. An absent optional adds no pair.
std::string get_bids_query(const GetBidsQuery& q) {
    http::QueryBuilder query;
    if (q.next_cursor) query.add("next_cursor", models::write_json_text(*q.next_cursor));
    if (q.sort_by) query.add("sort_by", models::json_string(*q.sort_by));
    if (q.sort_dir) query.add("sort_dir", models::serialize_sort_direction(*q.sort_dir));
    if (q.project) query.add("project", *q.project);
    if (q.instance_type) query.add("instance_type", *q.instance_type);
    if (q.region) query.add("region", *q.region);
    if (q.status) query.add("status", models::json_string(*q.status));
    if (q.name) query.add("name", *q.name);
    if (q.limit) query.add("limit", std::to_string(*q.limit));
    return query.text();
}

Task<ClientResult<Received<models::GetBidsResponse>, models::GetBidsV2SpotBidsGetError>> get_bids_v2_spot_bids_get(
    const ApiConfiguration& config, const GetBidsQuery& query) {
    using E = models::GetBidsV2SpotBidsGetError;
    // The page stays wrapped in Received, so the caller gets the body's size together with the
    // decoded bids.
    return http::execute<Received<models::GetBidsResponse>, E>(
        config, {http::Method::Get, "/v2/spot/bids", get_bids_query(query), {}}, &models::decode_get_bids_response,
        EndpointErrorReader<E>{}, "models::GetBidsResponse");
}

Task<ClientResult<models::BidModel, models::CreateBidV2SpotBidsPostError>> create_bid_v2_spot_bids_post(
    const ApiConfiguration& config, const models::CreateBidRequest& request) {
    using E = models::CreateBidV2SpotBidsPostError;
    // The only call here with a request body: the request is serialized to JSON text by
    // serialize_create_bid_request, and no query is sent.
    return http::execute<models::BidModel, E>(
        config, {http::Method::Post, "/v2/spot/bids", {}, models::serialize_create_bid_request(request)},
        &models::decode_bid_model, EndpointErrorReader<E>{}, "models::BidModel");
}

Task<ClientResult<models::BidModel, models::GetBidV2SpotBidsBidFidGetError>> get_bid_v2_spot_bids_bid_fid_get(
    const ApiConfiguration& config, const std::string& bid_fid) {
    using E = models::GetBidV2SpotBidsBidFidGetError;
    return http::execute<models::BidModel, E>(
        config, {http::Method::Get, "/v2/spot/bids/" + http::encode_path_parameter(bid_fid), {}, {}},
        &models::decode_bid_model, EndpointErrorReader<E>{}, "models::BidModel");
}

// The placeholder decoder ignores its input and always gives NoContent, and the type-name text is
// left empty.
Task<ClientResult<NoContent, models::CancelBidV2SpotBidsBidFidDeleteError>> cancel_bid_v2_spot_bids_bid_fid_delete(
    const ApiConfiguration& config, const std::string& bid_fid) {
    using E = models::CancelBidV2SpotBidsBidFidDeleteError;
    // The success body is never decoded; the decoder is only a placeholder.
    auto unused = [](std::string_view) -> json::Decoded<NoContent> { return NoContent{}; };
    return http::execute<NoContent, E>(
        config, {http::Method::Delete, "/v2/spot/bids/" + http::encode_path_parameter(bid_fid), {}, {}}, unused,
        EndpointErrorReader<E>{}, "");
}

Task<ClientResult<std::vector<models::AuctionModel>, models::GetAuctionsV2SpotAvailabilityGetError>>
get_auctions_v2_spot_availability_get(const ApiConfiguration& config) {
    using E = models::GetAuctionsV2SpotAvailabilityGetError;
    return http::execute<std::vector<models::AuctionModel>, E>(
        config, {http::Method::Get, "/v2/spot/availability", {}, {}}, &models::decode_auction_list,
        EndpointErrorReader<E>{}, "Vec&lt;models::AuctionModel&gt;");
}

}  // namespace quorvan::apis
