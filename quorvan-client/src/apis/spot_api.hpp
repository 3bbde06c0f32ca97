#pragma once
// The spot endpoints: bids (list, create, get, cancel) and availability.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "apis/endpoint_support.hpp"
#include "models/json_value.hpp"
#include "models/request_bodies.hpp"

namespace quorvan::apis {

// Query values of GET /v2/spot/bids in the order they are sent.
struct GetBidsQuery {
    std::optional<models::JsonValue> next_cursor;  // sent as JSON text
    std::optional<std::string> sort_by;            // sent as a JSON string
    std::optional<models::SortDirection> sort_dir;
    std::optional<std::string> project;
    std::optional<std::string> instance_type;
    std::optional<std::string> region;
    std::optional<std::string> status;  // sent as a JSON string
    std::optional<std::string> name;
    std::optional<std::int32_t> limit;
};

std::string get_bids_query(const GetBidsQuery& query);

// The page comes with its body's size, which the caller counts against what
// one listing may hold.
Task<ClientResult<Received<models::GetBidsResponse>, models::GetBidsV2SpotBidsGetError>> get_bids_v2_spot_bids_get(
    const ApiConfiguration& config, const GetBidsQuery& query);

Task<ClientResult<models::BidModel, models::CreateBidV2SpotBidsPostError>> create_bid_v2_spot_bids_post(
    const ApiConfiguration& config, const models::CreateBidRequest& request);

Task<ClientResult<models::BidModel, models::GetBidV2SpotBidsBidFidGetError>> get_bid_v2_spot_bids_bid_fid_get(
    const ApiConfiguration& config, const std::string& bid_fid);

// Any status outside 400 to 599 is success; the body is then not read.
Task<ClientResult<NoContent, models::CancelBidV2SpotBidsBidFidDeleteError>> cancel_bid_v2_spot_bids_bid_fid_delete(
    const ApiConfiguration& config, const std::string& bid_fid);

Task<ClientResult<std::vector<models::AuctionModel>, models::GetAuctionsV2SpotAvailabilityGetError>>
get_auctions_v2_spot_availability_get(const ApiConfiguration& config);

}  // namespace quorvan::apis
