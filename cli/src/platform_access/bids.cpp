/*
 * Implements the bid operations over the generated spot API. Listings go through collect_pages
 * with a page function and a label for the timing records, and single-bid calls go through
 * call_platform or timed_request. Small helpers build the request and label closures that get_bid
 * and find_bid_by_fid share, and the page closure used by both listings. find_bid_by_fid turns a
 * 404 into an empty result instead of an error.
 */
#include "platform_access/bids.hpp"

#include "apis/spot_api.hpp"
#include "platform_access/paging.hpp"
#include "platform_access/platform_call.hpp"

namespace zelk::platform_access {

namespace models = quorvan::models;
namespace apis = quorvan::apis;

namespace {

// One page of the bid listing, for list_bids and find_bids_by_name.
auto bids_page(const ApiConfiguration& config) {
    // Captures config by reference, so the returned callable must not outlive the configuration it
    // was given.
    return [&config](const apis::GetBidsQuery& query) { return apis::get_bids_v2_spot_bids_get(config, query); };
}

// The request of one bid by FID, for get_bid and find_bid_by_fid.
auto bid_request(const ApiConfiguration& config, const std::string& bid_fid) {
    // bid_fid is captured by copy, so the closure owns its own FID even after the caller's string
    // is gone.
    return [&config, bid_fid] { return apis::get_bid_v2_spot_bids_bid_fid_get(config, bid_fid); };
}

auto bid_label(const std::string& bid_fid) {
    return [bid_fid] { return "GET /v2/spot/bids/" + bid_fid; };
}

}  // namespace

std::string list_bids_label(const std::optional<std::string>& project, const std::optional<std::string>& status) {
    std::string label = "GET /v2/spot/bids";
    // Project "p1" with status "open" gives "GET /v2/spot/bids?project=p1&status=open"; with
    // neither filter, the bare path is used.
    if (project && status) return label + "?project=" + *project + "&status=" + *status;
    if (project) return label + "?project=" + *project;
    if (status) return label + "?status=" + *status;
    return label;
}

Operation<std::vector<models::BidModel>> list_bids(const ApiConfiguration& config, std::optional<std::string> project,
                                                   std::optional<std::string> status, std::optional<std::int32_t> limit,
                                                   ListingLimits limits) {
    // The label is built and captured before project and status are moved into the query below;
    // after the moves they could no longer be read.
    auto label = [text = list_bids_label(project, status)] { return text; };
    apis::GetBidsQuery query;
    query.project = std::move(project);
    query.status = std::move(status);
    query.limit = limit;
    // Passes whether a limit was given; a limit makes this a single request, as the header states.
    return collect_pages<models::BidModel>(config, std::move(query), bids_page(config), std::move(label),
                                           limit.has_value(), limits);
}

Operation<std::vector<models::BidModel>> find_bids_by_name(const ApiConfiguration& config, std::string name,
                                                           ListingLimits limits) {
    apis::GetBidsQuery query;
    // name is copied rather than moved because the label lambda below still captures it.
    query.name = name;
    return collect_pages<models::BidModel>(
        config, std::move(query), bids_page(config), [name] { return "GET /v2/spot/bids?name=" + name; }, false,
        limits);
}

Operation<models::BidModel> get_bid(const ApiConfiguration& config, std::string bid_fid) {
    return call_platform(config, bid_request(config, bid_fid), bid_label(bid_fid));
}

Operation<std::optional<models::BidModel>> find_bid_by_fid(const ApiConfiguration& config, std::string bid_fid) {
    // A FID is one path segment: an empty text or a dot segment would name
    // another resource once the path is normalised.
    if (bid_fid.empty() || bid_fid == "." || bid_fid == "..") co_return std::nullopt;
    // timed_request is used rather than call_platform so the raw client error, with its response,
    // can still be inspected here.
    auto request = timed_request(config, bid_request(config, bid_fid), bid_label(bid_fid));
    auto r = co_await request;
    if (!r) {
        const auto* response = r.error().response();
        // Only a 404 means "no such bid"; any other failure, including one with no response, is
        // mapped to a command error as usual.
        if (response != nullptr && response->status == 404) co_return std::nullopt;
        co_return tl::unexpected(map_client_error(std::move(r.error())));
    }
    co_return std::optional<models::BidModel>(std::move(*r));
}

Operation<models::BidModel> create_bid(const ApiConfiguration& config, models::CreateBidRequest request) {
    return call_platform(
        config, [&config, request = std::move(request)] { return apis::create_bid_v2_spot_bids_post(config, request); },
        [] { return std::string("POST /v2/spot/bids"); });
}

Operation<std::monostate> cancel_bid(const ApiConfiguration& config, std::string bid_fid) {
    return call_platform(
        config, [&config, bid_fid] { return apis::cancel_bid_v2_spot_bids_bid_fid_delete(config, bid_fid); },
        [bid_fid] { return "DELETE /v2/spot/bids/" + bid_fid; });
}

}  // namespace zelk::platform_access
