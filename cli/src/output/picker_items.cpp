/*
 * Turns bid records into the one-line texts that pickers show, one text per bid in input order,
 * through a shared helper that maps each record with a formatting lambda. Platform texts go
 * through term::visible before formatting, while the status goes in by its variant name.
 */
#include "output/picker_items.hpp"

#include <fmt/format.h>

#include "term/outside_text.hpp"

namespace zelk::output {

using quorvan::models::BidModel;
using quorvan::models::variant_name;

namespace {

// Reserves once and appends in input order, so position i of the result describes records[i]; an
// empty input gives an empty list.
template <class Record, class Format>
std::vector<std::string> format_each(const std::vector<Record>& records, Format format) {
    std::vector<std::string> items;
    items.reserve(records.size());
    for (const auto& record : records) items.push_back(format(record));
    return items;
}

}  // namespace

std::vector<std::string> format_bid_items(const std::vector<BidModel>& bids) {
    return format_each(bids, [](const BidModel& bid) {
        // An absent region shows as "unknown" here, and as "-" in the detail form below.
        return fmt::format("{} (project: {}, region: {}, status: {})", term::visible(bid.name),
                           term::visible(bid.project), term::visible(bid.region.value_or("unknown")),
                           variant_name(bid.status));
    });
}

std::vector<std::string> format_bid_detail_items(const std::vector<BidModel>& bids) {
    return format_each(bids, [](const BidModel& bid) {
        // The last field counts the bid's instances against its quantity: 2 instances of a
        // quantity of 4 give "2/4".
        return fmt::format("{} | {} | {} | {} | {}/{}", term::visible(bid.name), term::visible(bid.instance_type),
                           term::visible(bid.region.value_or("-")), variant_name(bid.status), bid.instances.size(),
                           bid.instance_quantity);
    });
}

}  // namespace zelk::output
