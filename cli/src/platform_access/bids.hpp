#pragma once
// The bid operations: listings that follow the platform's pages, one bid by
// FID, creation and cancellation.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "models/bid_model.hpp"
#include "models/request_bodies.hpp"
#include "platform_access/listing_limits.hpp"
#include "platform_access/operation.hpp"

namespace zelk::platform_access {

// Every page of GET /v2/spot/bids with the given filters, up to `limits`
// (the program's own unless a test gives others); with a limit, exactly one
// request (the list is not cut to the limit).
Operation<std::vector<quorvan::models::BidModel>> list_bids(const ApiConfiguration& config,
                                                            std::optional<std::string> project,
                                                            std::optional<std::string> status,
                                                            std::optional<std::int32_t> limit,
                                                            ListingLimits limits = {});

// Every bid with this name, of any status, over all pages.
Operation<std::vector<quorvan::models::BidModel>> find_bids_by_name(const ApiConfiguration& config, std::string name,
                                                                    ListingLimits limits = {});

Operation<quorvan::models::BidModel> get_bid(const ApiConfiguration& config, std::string bid_fid);

// The bid with this FID; nothing when the platform knows none (404) or the
// text cannot be a FID (empty, "." or ".."), in which case nothing is sent.
Operation<std::optional<quorvan::models::BidModel>> find_bid_by_fid(const ApiConfiguration& config,
                                                                    std::string bid_fid);

Operation<quorvan::models::BidModel> create_bid(const ApiConfiguration& config,
                                                quorvan::models::CreateBidRequest request);

// Any status outside 400 to 599 counts as cancelled.
Operation<std::monostate> cancel_bid(const ApiConfiguration& config, std::string bid_fid);

// The label of list_bids' timing records, chosen from the filters given.
std::string list_bids_label(const std::optional<std::string>& project, const std::optional<std::string>& status);

}  // namespace zelk::platform_access
