/*
 * Wraps single platform GET calls as Operations that all follow one path: note a start instant,
 * await the generated API request, turn a failed result into a CommandError through
 * map_client_error, and only on success log a debug timing line labelled with method and path
 * before handing the payload back. Instance types are reshaped into a map keyed by FID.
 * fetch_types_and_availability runs two of these operations together through join and returns both
 * results as a pair.
 */
#include "api/catalogue.hpp"

#include "api/client_error_mapping.hpp"
#include "api/timing.hpp"
#include "apis/instance_types_api.hpp"
#include "apis/profile_api.hpp"
#include "apis/projects_api.hpp"
#include "apis/spot_api.hpp"
#include "apis/ssh_keys_api.hpp"
#include "support/expected.hpp"

namespace zelk::api {

namespace models = quorvan::models;
namespace apis = quorvan::apis;

// The key is copied out before the model is moved, so the stored model keeps its own fid.
// insert_or_assign lets a later duplicate replace an earlier one: two models with fid "x" leave
// one entry, holding the second.
InstanceTypeMap map_instance_types(std::vector<models::InstanceTypeModel> types) {
    InstanceTypeMap map;
    map.reserve(types.size());
    for (auto& type : types) {
        std::string key = type.fid;
        map.insert_or_assign(std::move(key), std::move(type));
    }
    return map;
}

Operation<std::vector<models::ProjectModel>> list_projects(const ApiConfiguration& config) {
    const Instant start = start_instant();
    auto request = apis::get_projects_v2_projects_get(config);
    auto r = co_await request;
    // A failed request returns here, before record_timing, so failures leave no timing line.
    if (!r) co_return tl::unexpected(map_client_error(std::move(r.error())));
    // The label lambda runs only when debug records are admitted, so the string is not built
    // otherwise.
    record_timing(start, [] { return std::string("GET /v2/projects"); });
    co_return std::move(*r);
}

Operation<std::vector<models::TeammateResponse>> list_teammates(const ApiConfiguration& config) {
    const Instant start = start_instant();
    auto request = apis::get_my_teammates_v2_me_teammates_get(config);
    auto r = co_await request;
    if (!r) co_return tl::unexpected(map_client_error(std::move(r.error())));
    record_timing(start, [] { return std::string("GET /v2/me/teammates"); });
    co_return std::move(*r);
}

Operation<InstanceTypeMap> list_instance_types(const ApiConfiguration& config) {
    const Instant start = start_instant();
    auto request = apis::get_instance_types_v2_instance_types_get(config);
    auto r = co_await request;
    if (!r) co_return tl::unexpected(map_client_error(std::move(r.error())));
    record_timing(start, [] { return std::string("GET /v2/instance-types"); });
    co_return map_instance_types(std::move(*r));
}

Operation<std::vector<models::AuctionModel>> list_spot_availability(const ApiConfiguration& config) {
    const Instant start = start_instant();
    auto request = apis::get_auctions_v2_spot_availability_get(config);
    auto r = co_await request;
    if (!r) co_return tl::unexpected(map_client_error(std::move(r.error())));
    record_timing(start, [] { return std::string("GET /v2/spot/availability"); });
    co_return std::move(*r);
}

// project is taken by value, so the coroutine holds its own copy across the co_await; the label
// lambda below captures that copy by reference and runs before the coroutine ends.
Operation<std::vector<models::NewSshKeyModel>> list_ssh_keys(const ApiConfiguration& config, std::string project) {
    const Instant start = start_instant();
    auto request = apis::get_ssh_keys_v2_ssh_keys_get(config, project);
    auto r = co_await request;
    if (!r) co_return tl::unexpected(map_client_error(std::move(r.error())));
    record_timing(start, [&] { return "GET /v2/ssh-keys?project=" + project; });
    co_return std::move(*r);
}

Result<std::pair<InstanceTypeMap, std::vector<models::AuctionModel>>> fetch_types_and_availability(
    const ApiConfiguration& config) {
    // join awaits both operations on this configuration; the tuple holds the map at index 0 and
    // the auctions at index 1, in argument order.
    TRY_ASSIGN(auto both, join(config, list_instance_types(config), list_spot_availability(config)));
    return std::pair(std::move(std::get<0>(both)), std::move(std::get<1>(both)));
}

}  // namespace zelk::api
