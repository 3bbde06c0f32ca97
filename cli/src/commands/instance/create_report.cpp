/*
 * Turns the facts of instance create into text and JSON: a bid name built from the clock, a strict
 * price parser, a check of the maximum price against the spot price, the dry-run summary and the
 * report of a created bid. The summary calls max_price_below_spot, which strips one dollar sign
 * and hands the rest to parse_price_number. No function keeps state between calls.
 */
#include "commands/instance/create_report.hpp"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <iterator>

#include <fmt/format.h>

#include "output/bid_json.hpp"
#include "term/outside_text.hpp"

namespace zelk::commands::instance {

namespace models = quorvan::models;

std::string generated_bid_name(std::chrono::system_clock::time_point now) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm utc{};
    // gmtime_r breaks the time down in UTC whatever the local zone, so two machines naming a bid
    // at the same instant produce the same name.
    gmtime_r(&seconds, &utc);
    char text[32];
    // The format always yields fifteen characters, well inside the buffer; strftime returns the
    // count written, which bounds the string copied below.
    const std::size_t length = std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &utc);
    return "zelk-" + std::string(text, length);
}

std::optional<double> parse_price_number(std::string_view text) {
    std::string_view digits = text;
    // from_chars takes a minus sign but no plus sign.
    if (digits.starts_with('+')) {
        digits.remove_prefix(1);
        // After one plus is removed a second sign is refused, since from_chars would otherwise
        // accept the minus left over in "+-1".
        if (digits.starts_with('+') || digits.starts_with('-')) return std::nullopt;
    }
    if (digits.empty()) return std::nullopt;
    double value = 0.0;
    const char* end = digits.data() + digits.size();
    const auto [stop, error] = std::from_chars(digits.data(), end, value, std::chars_format::general);
    // A parse that stops early, as in "1.5x" or "$1.50", leaves stop short of end and is refused
    // rather than taken in part.
    if (stop != end) return std::nullopt;
    if (error == std::errc::result_out_of_range) {
        // Past the range of a double: infinity, or zero for tiny values.
        const std::string copy(digits);
        // On out of range from_chars leaves value untouched, so strtod parses a null-terminated
        // copy to get its overflow or underflow result; the view itself has no terminator.
        return std::strtod(copy.c_str(), nullptr);
    }
    if (error != std::errc()) return std::nullopt;
    return value;
}

bool max_price_below_spot(double max_price, std::string_view last_instance_price) {
    // The platform writes its prices with a currency sign ("$6.00").
    if (last_instance_price.starts_with('$')) last_instance_price.remove_prefix(1);
    const auto spot = parse_price_number(last_instance_price);
    // An unparsable spot price gives false, so no warning appears; equal prices also give false,
    // e.g. "$6.00" against 6.0, while a maximum of 5.5 gives true.
    return spot && *spot > max_price;
}

std::string format_dry_run_summary(const DryRunFacts& facts) {
    std::string out;
    auto out_it = std::back_inserter(out);
    const auto& auction = facts.chosen.auction;
    // Formatted once because both the Spot Price line and the warning show the same text.
    const std::string spot_price = fmt::format("{}/hr", term::visible(auction.last_instance_price));
    out += "\nDry run - would create bid:\n";
    fmt::format_to(out_it, "  Name:           {}\n", facts.bid_name);
    fmt::format_to(out_it, "  Project:        {} ({})\n", term::visible(facts.project.name),
                   term::visible(facts.project.fid));
    fmt::format_to(out_it, "  Instance Type:  {} ({})\n", term::visible(facts.chosen.type.name),
                   term::visible(facts.chosen.fid));
    fmt::format_to(out_it, "  Region:         {}\n", facts.region);
    fmt::format_to(out_it, "  Max Price:      ${:.2f}/hr\n", facts.max_price);
    fmt::format_to(out_it, "  Num Instances:  {}\n", facts.num_instances);
    if (facts.cluster_fid) fmt::format_to(out_it, "  K8s Cluster:    {}\n", term::visible(*facts.cluster_fid));
    out += "\nSpot Market:\n";
    fmt::format_to(out_it, "  Capacity:   {} instances\n", auction.capacity);
    fmt::format_to(out_it, "  Spot Price: {}\n", spot_price);
    if (auction.lowest_allocated_price) {
        fmt::format_to(out_it, "  Win Price:  {}/hr\n", term::visible(*auction.lowest_allocated_price));
    }
    if (max_price_below_spot(facts.max_price, auction.last_instance_price)) {
        // ANSI escapes colour the warning yellow and reset the colour at the end of the line.
        fmt::format_to(out_it, "\n\x1b[33mWarning: Max price ${:.2f}/hr is below spot price {}\x1b[0m\n",
                       facts.max_price, spot_price);
    }
    out += "\nConfiguration valid. No bid created (dry run).\n";
    return out;
}

std::string format_created_report(const models::BidModel& bid) {
    return fmt::format("\nBid created successfully!\n  Name:   {}\n  FID:    {}\n  Status: {}\n\n",
                       term::visible(bid.name), term::visible(bid.fid), models::variant_name(bid.status));
}

nlohmann::json build_created_bid_json(const models::BidModel& bid) {
    nlohmann::json document = nlohmann::json::object();
    // The bid's fields come from make_bid_json and are nested under a single "bid" key.
    document["bid"] = output::make_bid_json(bid);
    return document;
}

}  // namespace zelk::commands::instance
