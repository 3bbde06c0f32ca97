/*
 * Turns an --instance-type text into table entries, then into the one entry offered in a region.
 * resolve_instance_type tries three readings in turn and stops at the first that yields anything:
 * the exact FID, the name in any letter case, then a GPU query. resolve_type_in_region pairs those
 * candidates with the region's availability records. When not exactly one remains, it builds the
 * user's error from the whole table or from the regions that do offer them. Candidates point into
 * the table and lookups view into the availability list, so both must outlive what refers to them.
 */
#include "platform_access/instance_type_resolution.hpp"

#include <algorithm>
#include <limits>
#include <unordered_map>

#include <fmt/format.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "output/sort_orders.hpp"
#include "support/join.hpp"
#include "term/outside_text.hpp"
#include "util/keyed_string_hash.hpp"
#include "util/text_view_set.hpp"

namespace zelk::platform_access {

namespace models = quorvan::models;

namespace {

// An optional single sign, then one or more ASCII digits, within 32 bits.
std::optional<std::int32_t> parse_count(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    std::int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
        // The bound is one past the 32-bit maximum so that "-2147483648" survives the loop; it
        // also keeps the 64-bit value from growing without limit on a long run of digits.
        if (value > std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1) return std::nullopt;
    }
    if (negative) value = -value;
    // The positive side is caught here: "+2147483648" passes the loop but fails this test, while
    // "-2147483648" negates to exactly the minimum.
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max()) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(value);
}

// Names sorted by bytes, each once, joined by ", ".
std::string sorted_unique_names(std::vector<std::string> names) {
    std::sort(names.begin(), names.end(), [](const std::string& left, const std::string& right) {
        return output::string_ascending_order(left, right) < 0;
    });
    // std::unique drops only adjacent equal names, so it has to follow the sort.
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return quorvan::support::join(term::visible_words(names), ", ");
}

}  // namespace

std::string lower_case(std::string_view text) {
    std::string out;
    // The text is decoded from UTF-8 and lowered with the root locale, so the result does not
    // depend on the user's locale.
    icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())))
        .toLower(icu::Locale::getRoot())
        .toUTF8String(out);
    return out;
}

GpuQuery parse_gpu_query(std::string_view lowered) {
    // Only the first 'x' splits: "8xh100" gives count 8 and gpu "h100". A prefix that is empty or
    // not a number falls through to the next form; "h100.8x" has the prefix "h100.8".
    if (auto x = lowered.find('x'); x != std::string_view::npos) {
        auto count = parse_count(lowered.substr(0, x));
        auto gpu = lowered.substr(x + 1);
        if (count && !gpu.empty()) return GpuQuery{*count, std::string(gpu)};
    }
    // The last dot splits "h100.8x" into gpu "h100" and tail "8x", which reads as count 8.
    if (auto dot = lowered.rfind('.'); dot != std::string_view::npos) {
        auto tail = lowered.substr(dot + 1);
        if (tail.ends_with('x')) {
            if (auto count = parse_count(tail.substr(0, tail.size() - 1))) {
                return GpuQuery{*count, std::string(lowered.substr(0, dot))};
            }
        }
    }
    // Neither form parsed, so "a100" asks for one GPU whose name contains "a100".
    return GpuQuery{1, std::string(lowered)};
}

std::vector<TypeCandidate> collect_types_matching_name(const InstanceTypeMap& table, std::string_view lowered) {
    std::vector<TypeCandidate> out;
    for (const auto& [fid, type] : table) {
        if (lower_case(type.name) == lowered) out.push_back({&fid, &type});
    }
    return out;
}

bool filter_instance_types_by_gpu(const GpuQuery& query, const TypeCandidate& candidate) {
    // Both must hold: the exact GPU count, and the query text anywhere in the lowered name, so
    // "a100" also selects longer names that contain it.
    return candidate.type->num_gpus == query.count &&
           lower_case(candidate.type->name).find(query.gpu) != std::string::npos;
}

std::vector<TypeCandidate> resolve_instance_type(std::string_view text, const InstanceTypeMap& table) {
    // The FID lookup uses the text as typed, so FIDs match with case, unlike names.
    if (auto exact = table.find(std::string(text)); exact != table.end()) {
        return {TypeCandidate{&exact->first, &exact->second}};
    }
    const std::string lowered = lower_case(text);
    auto named = collect_types_matching_name(table, lowered);
    // A name match wins outright; the GPU query is tried only when no name matched.
    if (!named.empty()) return named;

    const GpuQuery query = parse_gpu_query(lowered);
    std::vector<TypeCandidate> out;
    for (const auto& [fid, type] : table) {
        TypeCandidate candidate{&fid, &type};
        if (filter_instance_types_by_gpu(query, candidate)) out.push_back(candidate);
    }
    return out;
}

std::vector<AvailableCandidate> pair_candidates_with_availability(const std::vector<TypeCandidate>& candidates,
                                                                  const std::vector<models::AuctionModel>& availability,
                                                                  std::string_view region) {
    // The first record of each type in the region, found in one pass.
    std::unordered_map<std::string_view, const models::AuctionModel*, util::KeyedStringHash> first_in_region;
    for (const auto& auction : availability) {
        // try_emplace keeps the first record of each type in the region and ignores later ones.
        // The keys view into `availability`, which must outlive the map.
        if (auction.region == region) first_in_region.try_emplace(auction.instance_type, &auction);
    }
    std::vector<AvailableCandidate> offered;
    for (const auto& candidate : candidates) {
        if (const auto found = first_in_region.find(*candidate.fid); found != first_in_region.end()) {
            offered.push_back(AvailableCandidate{*candidate.fid, *candidate.type, *found->second});
        }
    }
    return offered;
}

std::vector<std::string> collect_matching_availability(const std::vector<models::AuctionModel>& availability,
                                                       const std::vector<std::string>& type_fids) {
    const auto wanted = util::view_set(type_fids);
    // The set holds views into the records' region strings; the second member of insert's result
    // is true only on a region's first appearance.
    util::TextViewSet seen;
    std::vector<std::string> regions;
    for (const auto& auction : availability) {
        if (!wanted.contains(auction.instance_type)) continue;
        if (seen.insert(auction.region).second) regions.push_back(auction.region);
    }
    return regions;
}

Result<AvailableCandidate> resolve_type_in_region(std::string_view text, std::string_view region,
                                                  const InstanceTypeMap& table,
                                                  const std::vector<models::AuctionModel>& availability) {
    const auto candidates = resolve_instance_type(text, table);
    if (candidates.empty()) {
        std::vector<std::string> names;
        for (const auto& [fid, type] : table) names.push_back(type.name);
        // The message lists every type in the table, not only near matches, sorted with repeated
        // names dropped.
        return fail(fmt::format("Unknown instance type '{}'. Valid types: {}", text, sorted_unique_names(names)));
    }

    auto offered = pair_candidates_with_availability(candidates, availability, region);
    // Exactly one type offered in the region is the only success.
    if (offered.size() == 1) return std::move(offered.front());
    if (offered.size() > 1) {
        std::vector<std::string> names;
        for (const auto& o : offered) names.push_back(o.type.name);
        return fail(fmt::format("Ambiguous instance type '{}'. Did you mean: {}?", text, sorted_unique_names(names)));
    }

    // No candidate is offered in this region. The message lists the other regions where any of
    // them is offered, or reports that no region offers it when there are none.
    std::vector<std::string> fids;
    for (const auto& candidate : candidates) fids.push_back(*candidate.fid);
    const auto regions = collect_matching_availability(availability, fids);
    if (regions.empty()) return fail(fmt::format("Instance type '{}' is not available in any region", text));
    return fail(fmt::format("Instance type '{}' is not available in region '{}'. Available: {}", text, region,
                            quorvan::support::join(term::visible_words(regions), ", ")));
}

}  // namespace zelk::platform_access
