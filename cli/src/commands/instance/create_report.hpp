#pragma once
// What instance create shows: the generated bid name, the dry-run summary
// with its price warning, and the report of the created bid (text or JSON).

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "models/account_models.hpp"
#include "models/bid_model.hpp"
#include "platform_access/instance_type_resolution.hpp"

namespace zelk::commands::instance {

// "zelk-" and the UTC date and time as YYYYmmdd-HHMMSS, whatever the local
// time zone.
std::string generated_bid_name(std::chrono::system_clock::time_point now);

// The whole text as a decimal floating-point number (optional sign, digits
// with optional point and exponent, or infinity / not-a-number in any
// letter case); nothing for any other text ("$1.50", " 1.5").
std::optional<double> parse_price_number(std::string_view text);

// True when the spot price, less one leading "$", parses and is strictly
// above the maximum.
bool max_price_below_spot(double max_price, std::string_view last_instance_price);

struct DryRunFacts {
    const std::string& bid_name;
    const quorvan::models::ProjectModel& project;
    const platform_access::AvailableCandidate& chosen;
    const std::string& region;
    double max_price;
    std::int32_t num_instances;
    const std::optional<std::string>& cluster_fid;
};

// Everything the dry run prints after "Validating...".
std::string format_dry_run_summary(const DryRunFacts& facts);

// "Bid created successfully!" with name, FID and plain status, framed by
// empty lines.
std::string format_created_report(const quorvan::models::BidModel& bid);

// {"bid": {...}} with the nine fields of the created bid as the platform
// sent them; "region" null when the bid has none.
nlohmann::json build_created_bid_json(const quorvan::models::BidModel& bid);

}  // namespace zelk::commands::instance
