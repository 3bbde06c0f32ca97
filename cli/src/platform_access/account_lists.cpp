/*
 * Wraps each account-wide listing in call_platform, giving it a label that names its request. The
 * instance-type list is turned into a map keyed by FID. fetch_types_and_availability starts the
 * type and availability operations and waits on both together, giving back the pair or the first
 * failure.
 */
#include "platform_access/account_lists.hpp"

#include "apis/instance_types_api.hpp"
#include "apis/profile_api.hpp"
#include "apis/projects_api.hpp"
#include "apis/spot_api.hpp"
#include "apis/ssh_keys_api.hpp"
#include "platform_access/platform_call.hpp"
#include "support/expected.hpp"

namespace zelk::platform_access {

namespace models = quorvan::models;
namespace apis = quorvan::apis;

InstanceTypeMap map_instance_types(std::vector<models::InstanceTypeModel> types) {
    InstanceTypeMap map;
    map.reserve(types.size());
    for (auto& type : types) {
        // The key is copied before the record is moved into the map, since reading fid from a
        // moved-from record would not give the key.
        std::string key = type.fid;
        // insert_or_assign replaces any earlier record with the same fid, so the last duplicate in
        // the input wins.
        map.insert_or_assign(std::move(key), std::move(type));
    }
    return map;
}

Operation<std::vector<models::ProjectModel>> list_projects(const ApiConfiguration& config) {
    return call_platform(
        config, [&config] { return apis::get_projects_v2_projects_get(config); },
        [] { return std::string("GET /v2/projects"); });
}

Operation<std::vector<models::TeammateResponse>> list_teammates(const ApiConfiguration& config) {
    return call_platform(
        config, [&config] { return apis::get_my_teammates_v2_me_teammates_get(config); },
        [] { return std::string("GET /v2/me/teammates"); });
}

Operation<InstanceTypeMap> list_instance_types(const ApiConfiguration& config) {
    auto request = call_platform(
        config, [&config] { return apis::get_instance_types_v2_instance_types_get(config); },
        [] { return std::string("GET /v2/instance-types"); });
    auto types = co_await request;
    // map applies map_instance_types only to a successful result and passes an error through
    // unchanged.
    co_return std::move(types).map(map_instance_types);
}

Operation<std::vector<models::AuctionModel>> list_spot_availability(const ApiConfiguration& config) {
    return call_platform(
        config, [&config] { return apis::get_auctions_v2_spot_availability_get(config); },
        [] { return std::string("GET /v2/spot/availability"); });
}

Operation<std::vector<models::NewSshKeyModel>> list_ssh_keys(const ApiConfiguration& config, std::string project) {
    return call_platform(
        config, [&config, project] { return apis::get_ssh_keys_v2_ssh_keys_get(config, project); },
        [project] { return "GET /v2/ssh-keys?project=" + project; });
}

Result<std::pair<InstanceTypeMap, std::vector<models::AuctionModel>>> fetch_types_and_availability(
    const ApiConfiguration& config) {
    ZELK_TRY_ASSIGN(auto both, block_on_together(config, list_instance_types(config), list_spot_availability(config)));
    // Moves each element out of the tuple, so neither the map nor the list is copied into the
    // pair.
    return std::pair(std::move(std::get<0>(both)), std::move(std::get<1>(both)));
}

}  // namespace zelk::platform_access
