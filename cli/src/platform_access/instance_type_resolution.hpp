#pragma once
// What an --instance-type text may mean: a type FID, a type name in any
// letter case, a GPU count with a GPU model ("8xh100", "h100.8x") or a GPU
// model alone ("a100", one GPU); and, with the spot availability, the one
// type offered in a region. Pure functions over data already fetched.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "models/instance_type_model.hpp"
#include "platform_access/account_lists.hpp"
#include "util/command_error.hpp"

namespace zelk::platform_access {

// An entry of the type table; both point into the table, which must outlive
// the candidate.
struct TypeCandidate {
    const std::string* fid;
    const quorvan::models::InstanceTypeModel* type;
};

// A GPU count and a lower-cased text the type's name must contain.
struct GpuQuery {
    std::int32_t count = 1;
    std::string gpu;
    friend bool operator==(const GpuQuery&, const GpuQuery&) = default;
};

// The Unicode default lower-case mapping of the whole text (full mapping,
// final sigma included).
std::string lower_case(std::string_view text);

// The query of a lower-cased text: "<count>x<gpu>", else "<gpu>.<count>x",
// else one GPU of the whole text.
GpuQuery parse_gpu_query(std::string_view lowered);

// Every entry whose lower-cased name equals `lowered`, in table order.
std::vector<TypeCandidate> collect_types_matching_name(const InstanceTypeMap& table, std::string_view lowered);

bool filter_instance_types_by_gpu(const GpuQuery& query, const TypeCandidate& candidate);

// The entries the text designates: the exact FID; else every type of that
// name, ignoring case; else every type the GPU query selects. Empty when
// nothing matches; the order carries no meaning.
std::vector<TypeCandidate> resolve_instance_type(std::string_view text, const InstanceTypeMap& table);

// A type together with the availability record that offers it in a region.
struct AvailableCandidate {
    std::string fid;
    quorvan::models::InstanceTypeModel type;
    quorvan::models::AuctionModel auction;
};

// Each candidate, in their order, with the first record, in the platform's
// order, offering it in exactly this region; a candidate no record offers
// there is left out.
std::vector<AvailableCandidate> pair_candidates_with_availability(
    const std::vector<TypeCandidate>& candidates, const std::vector<quorvan::models::AuctionModel>& availability,
    std::string_view region);

// Each region in which any of the types is offered, once, in the order the
// availability list first names it.
std::vector<std::string> collect_matching_availability(const std::vector<quorvan::models::AuctionModel>& availability,
                                                       const std::vector<std::string>& type_fids);

// The one type the text designates among those offered in the region, or
// the error telling the user why there is none.
Result<AvailableCandidate> resolve_type_in_region(std::string_view text, std::string_view region,
                                                  const InstanceTypeMap& table,
                                                  const std::vector<quorvan::models::AuctionModel>& availability);

}  // namespace zelk::platform_access
