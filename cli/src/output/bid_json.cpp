/*
 * Copies a bid model's fields into a fresh JSON object, one key each; region alone may be null,
 * and status becomes its variant name.
 */
#include "output/bid_json.hpp"

#include "output/json_document.hpp"

namespace zelk::output {

nlohmann::json make_bid_json(const quorvan::models::BidModel& bid) {
    nlohmann::json object = nlohmann::json::object();
    object["created_at"] = bid.created_at;
    object["fid"] = bid.fid;
    object["instance_quantity"] = bid.instance_quantity;
    object["instance_type"] = bid.instance_type;
    object["limit_price"] = bid.limit_price;
    object["name"] = bid.name;
    object["project"] = bid.project;
    // An absent region becomes JSON null rather than a missing key.
    object["region"] = text_or_null(bid.region);
    object["status"] = quorvan::models::variant_name(bid.status);
    return object;
}

}  // namespace zelk::output
