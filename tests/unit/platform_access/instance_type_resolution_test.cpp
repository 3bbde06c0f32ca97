/*
 * Checks how a user's instance type text becomes catalog entries and then an auction offered in a
 * region. Small builders create catalog types and auction records. One shared table holds decoys:
 * a FID equal to a name, names differing only in case, a negative GPU count and a Greek name.
 * Query parsing and lowercasing are checked alone. Resolution is checked against the table, and
 * region choice against availability lists whose duplicate, reordered and near-miss records pin
 * down which record wins and the exact error text.
 */
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform_access/instance_type_resolution.hpp"

namespace zelk::platform_access {
namespace {

using quorvan::models::AuctionModel;
using quorvan::models::InstanceTypeModel;

// Sets only FID, name and GPU count; every other field keeps its default.
InstanceTypeModel type(std::string fid, std::string name, std::int32_t gpus) {
    InstanceTypeModel t;
    t.fid = std::move(fid);
    t.name = std::move(name);
    t.num_gpus = gpus;
    return t;
}

// The record FID is derived from type and region, e.g. "auc_it_a_zone-1", so two records for the
// same pair share a FID and only capacity tells the tests which record was chosen.
AuctionModel offer(std::string type_fid, std::string region, std::int32_t capacity = 1) {
    AuctionModel a;
    a.fid = "auc_" + type_fid + "_" + region;
    a.instance_type = std::move(type_fid);
    a.region = std::move(region);
    a.capacity = capacity;
    a.last_instance_price = "1.00";
    return a;
}

// "h100" is both the FID of a decoy and the lowercased name of two types, and two entries have 8
// GPUs, so FID, name and GPU queries can each match more than one entry.
InstanceTypeMap table() {
    return map_instance_types({
        type("it_h100x8", "h100-80gb.sxm.8x", 8),
        type("it_h100x1", "h100-80gb.pcie.1x", 1),
        type("it_a100x8", "a100-80gb.sxm.8x", 8),
        type("it_a100x1", "a100.1x", 1),
        type("it_upper", "H100", 2),
        type("it_lower", "h100", 2),
        type("h100", "decoy named by a FID", 4),
        type("it_neg", "weird", -1),
        type("it_sigma", "\u039f\u0394\u039f\u03a3", 3),
    });
}

// Collapsing to a set makes the resolution cases ignore candidate order and duplicates.
std::set<std::string> fids(const std::vector<TypeCandidate>& candidates) {
    std::set<std::string> out;
    for (const auto& c : candidates) out.insert(*c.fid);
    return out;
}

// The cases show the count is read either before the first "x" or between the last "." and a final
// "x". It may carry one sign and must fit a signed 32-bit integer; otherwise the whole text is the
// model with a count of 1. For example, "h100.8x" splits at the last "." into model "h100" and
// count 8.
TEST(ParseGpuQuery, CountFirstCountLastOrOneGpu) {
    const std::pair<std::string, GpuQuery> cases[] = {
        {"8xh100", {8, "h100"}},
        {"h100.8x", {8, "h100"}},
        {"+8xh100", {8, "h100"}},
        {"-1xh100", {-1, "h100"}},
        {"2xa100x", {2, "a100x"}},  // only the first "x" splits
        {"8x", {1, "8x"}},          // nothing after the "x", no "."
        {".8x", {8, ""}},
        {"x8", {1, "x8"}},
        {"h100x8", {1, "h100x8"}},  // no number before the first "x"
        {"a.b.+16x", {16, "a.b"}},  // the last "." splits
        {"h100.x", {1, "h100.x"}},  // no number before the final "x"
        {"h100.8xx", {1, "h100.8xx"}},
        {"++8xh100", {1, "++8xh100"}},
        {"2147483647xa", {2147483647, "a"}},
        {"-2147483648xa", {-2147483648, "a"}},
        {"2147483648xa", {1, "2147483648xa"}},  // beyond 32 bits: no count
        {"gpu.99999999999x", {1, "gpu.99999999999x"}},
        {"", {1, ""}},
    };
    // Streaming the text labels any failure with the input that caused it.
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(parse_gpu_query(text), expected) << text;
    }
}

TEST(LowerCase, FullUnicodeMapping) {
    EXPECT_EQ(lower_case("H100-SXM"), "h100-sxm");
    // Σ lowers to ς at the end of a word and to σ before a letter, so the mapping depends on
    // context, not on each character alone.
    EXPECT_EQ(lower_case("\u039f\u0394\u039f\u03a3 \u03a3\u039f"),
              "\u03bf\u03b4\u03bf\u03c2 \u03c3\u03bf");  // final sigma
    EXPECT_EQ(lower_case("İ"), "i\xCC\x87");             // one character becomes two
}

// The cases show the order of tries: an exact, case-sensitive FID match stops the search first.
// Then come names compared in lower case, returning every match. Last, the text is parsed as a GPU
// query, matching types with that count whose lowercased name fits the model; an empty model fits
// every name.
TEST(ResolveInstanceType, FidThenNameThenGpuQuery) {
    const auto t = table();
    const std::pair<std::string, std::set<std::string>> cases[] = {
        {"it_h100x8", {"it_h100x8"}},
        {"h100", {"h100"}},                  // a FID wins over two names
        {"IT_H100X8", {}},                   // a FID in other case is not a FID
        {"H100", {"it_upper", "it_lower"}},  // names in any case, all of them
        {"A100-80GB.SXM.8X", {"it_a100x8"}},
        {"8xH100", {"it_h100x8"}},
        {"h100.8x", {"it_h100x8"}},
        {".8x", {"it_h100x8", "it_a100x8"}},  // every type with 8 GPUs
        {"a100", {"it_a100x1"}},              // one GPU of that model
        {"-1xweird", {"it_neg"}},
        {"", {"it_h100x1", "it_a100x1"}},  // every single-GPU type
        {"3x\u03bf\u03b4\u03bf\u03c2", {"it_sigma"}},
        {"b200", {}},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(fids(resolve_instance_type(text, t)), expected) << text;
    }
    // With an empty table even the empty query, which otherwise matches every single-GPU type,
    // yields nothing.
    EXPECT_TRUE(resolve_instance_type("", InstanceTypeMap{}).empty());
}

TEST(ResolveTypeInRegion, ChoosesTheOneOfferedOrSaysWhy) {
    const auto t = table();
    const std::vector<AuctionModel> availability = {
        offer("it_h100x8", "us-central1-a", 12),
        offer("it_h100x8", "us-central1-a", 99),
        offer("it_h100x8", "eu-west1-b"),
        offer("it_h100x8", "US-central1-a"),
        offer("it_upper", "eu-west1-b"),
        offer("it_lower", "zone-1"),
        offer("it_a100x8", "zone-1"),
        offer("it_a100x8", "zone-1"),
        offer("it_h100x8", "zone-1"),
    };
    struct Case {
        std::string text;
        std::string region;
        std::string fid;  // chosen, or empty when an error is expected
        std::string error;
    };
    // The errors differ by how far resolution got. Several candidates offered in the region give
    // "Ambiguous", with names sorted. Candidates offered only elsewhere list those regions once
    // each in record order, case kept. Candidates never offered get "not available in any region".
    // No candidates list every name, sorted by bytes, so "H100" precedes "a100" and Greek comes
    // last.
    const Case cases[] = {
        // The first record of the region counts.
        {"8xh100", "us-central1-a", "it_h100x8", ""},
        // Two types answer to the name; the region decides.
        {"H100", "eu-west1-b", "it_upper", ""},
        {"H100", "zone-1", "it_lower", ""},
        {".8x", "zone-1", "", "Ambiguous instance type '.8x'. Did you mean: a100-80gb.sxm.8x, h100-80gb.sxm.8x?"},
        {"h100.8x", "asia-1", "",
         "Instance type 'h100.8x' is not available in region 'asia-1'. Available: us-central1-a, eu-west1-b, "
         "US-central1-a, zone-1"},
        {"a100", "zone-1", "", "Instance type 'a100' is not available in any region"},
        {"b200", "zone-1", "",
         "Unknown instance type 'b200'. Valid types: H100, a100-80gb.sxm.8x, a100.1x, decoy named by a FID, "
         "h100, h100-80gb.pcie.1x, h100-80gb.sxm.8x, weird, \u039f\u0394\u039f\u03a3"},
    };
    // A success must agree on FID across the candidate, its type and its auction, and the auction
    // must be in the requested region.
    for (const auto& c : cases) {
        auto chosen = resolve_type_in_region(c.text, c.region, t, availability);
        if (c.fid.empty()) {
            ASSERT_FALSE(chosen) << c.text;
            EXPECT_EQ(chosen.error().message(), c.error);
        } else {
            ASSERT_TRUE(chosen) << c.text << ": " << chosen.error().message();
            EXPECT_EQ(chosen->fid, c.fid);
            EXPECT_EQ(chosen->type.fid, c.fid);
            EXPECT_EQ(chosen->auction.instance_type, c.fid);
            EXPECT_EQ(chosen->auction.region, c.region);
        }
    }
    // Two us-central1-a records exist for it_h100x8; capacity 12 rather than 99 proves the earlier
    // record is kept.
    EXPECT_EQ(resolve_type_in_region("8xh100", "us-central1-a", t, availability)->auction.capacity, 12);
}

TEST(PairCandidatesWithAvailability, CandidateOrderFirstRecordOfTheRegionExactBytes) {
    const auto t = table();
    // The candidate points into the map's key and value, so the table must outlive the candidates,
    // and every FID looked up must be present.
    const auto candidate = [&t](const std::string& fid) {
        const auto entry = t.find(fid);
        return TypeCandidate{&entry->first, &entry->second};
    };
    // Capacities 1 to 7 number the records, so the chosen one can be read from its capacity.
    const std::vector<AuctionModel> availability = {
        offer("it_a100x8", "zone-1", 1), offer("it_h100x8", "zone-2", 2), offer("it_h100x8", "zone-1", 3),
        offer("it_a100x8", "zone-1", 4), offer("it_h100x1", "Zone-1", 5), offer("it_h100x1", "zone-1 ", 6),
        offer("it_H100x1", "zone-1", 7),
    };
    struct Case {
        std::vector<std::string> candidates;
        std::string region;
        std::vector<std::pair<std::string, std::int32_t>> offered;  // FID and capacity of the record chosen
    };
    // Results follow candidate order, not record order, with one entry per candidate offered in
    // the region, taken from its first matching record. Candidates with no record there are
    // dropped.
    const Case cases[] = {
        {{"it_h100x8", "it_a100x8"}, "zone-1", {{"it_h100x8", 3}, {"it_a100x8", 1}}},
        {{"it_a100x8", "it_h100x8"}, "zone-1", {{"it_a100x8", 1}, {"it_h100x8", 3}}},
        {{"it_h100x8", "it_a100x8"}, "zone-2", {{"it_h100x8", 2}}},
        {{"it_h100x1"}, "zone-1", {}},  // "Zone-1", "zone-1 " and "it_H100x1" are other texts
        {{"it_h100x8"}, "", {}},
        {{}, "zone-1", {}},
    };
    for (const auto& c : cases) {
        std::vector<TypeCandidate> candidates;
        for (const auto& fid : c.candidates) candidates.push_back(candidate(fid));
        std::vector<std::pair<std::string, std::int32_t>> offered;
        // The type and the auction each carry the candidate FID back.
        for (const auto& o : pair_candidates_with_availability(candidates, availability, c.region)) {
            EXPECT_EQ(o.auction.instance_type, o.fid);
            EXPECT_EQ(o.type.fid, o.fid);
            offered.emplace_back(o.fid, o.auction.capacity);
        }
        EXPECT_EQ(offered, c.offered) << c.region;
    }
}

TEST(CollectMatchingAvailability, RegionsOnceInFirstNamedOrderExactBytes) {
    const std::vector<AuctionModel> availability = {
        offer("it_a", "zone-3"),  offer("it_b", "zone-1"), offer("it_a", "zone-2"), offer("it_a", "zone-3"),
        offer("it_c", "zone-9"),  offer("it_b", "zone-2"), offer("it_a", "Zone-2"), offer("it_A", "zone-8"),
        offer("it_a ", "zone-7"), offer("it_b", ""),
    };
    struct Case {
        std::vector<std::string> fids;
        std::vector<std::string> regions;
    };
    // A region is kept once, at the position of the first record whose type is listed. The empty
    // region string counts as a region, and FIDs match byte for byte.
    const Case cases[] = {
        {{"it_a"}, {"zone-3", "zone-2", "Zone-2"}},
        {{"it_b", "it_a"}, {"zone-3", "zone-1", "zone-2", "Zone-2", ""}},  // the records' order, not the FIDs'
        {{"it_b", "it_b"}, {"zone-1", "zone-2", ""}},
        {{"it_x", "", "it_"}, {}},
        {{}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(collect_matching_availability(availability, c.fids), c.regions);
}

TEST(ResolveTypeInRegion, DuplicateNamesShownOnce) {
    // All three names lower to "gpu", but only it_a and it_b are offered in "r". The ambiguity
    // message lists their shared name once, while the unknown-type message keeps "GPU" and "gpu"
    // as distinct byte strings.
    const auto t = map_instance_types({type("it_a", "gpu", 1), type("it_b", "gpu", 1), type("it_c", "GPU", 1)});
    auto both = resolve_type_in_region("gpu", "r", t, {offer("it_a", "r"), offer("it_b", "r")});
    ASSERT_FALSE(both);
    EXPECT_EQ(both.error().message(), "Ambiguous instance type 'gpu'. Did you mean: gpu?");
    auto unknown = resolve_type_in_region("tpu", "r", t, {});
    ASSERT_FALSE(unknown);
    EXPECT_EQ(unknown.error().message(), "Unknown instance type 'tpu'. Valid types: GPU, gpu");
    auto empty = resolve_type_in_region("tpu", "r", InstanceTypeMap{}, {});
    ASSERT_FALSE(empty);
    // An empty table still produces the message, just with nothing after "Valid types: ".
    EXPECT_EQ(empty.error().message(), "Unknown instance type 'tpu'. Valid types: ");
}

}  // namespace
}  // namespace zelk::platform_access
