// Feeds arbitrary bytes to every body decoder. A decoder must either give a
// value or one error whose position lies inside the body; never crash, read
// out of bounds or recurse without bound.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "json/decode_error.hpp"
#include "models/body_decoders.hpp"
#include "models/endpoint_errors.hpp"
#include "models/validation_error.hpp"

namespace {

using namespace quorvan::models;

template <class T>
void check(std::string_view body, const quorvan::json::Decoded<T>& result) {
    if (result) return;
    const auto& error = result.error();
    // The position is a place in the body: line 1 + newlines before it, and
    // never past its end.
    std::size_t lines = 1;
    for (char c : body)
        if (c == '\n') ++lines;
    if (error.message.empty() || error.line < 1 || error.line > lines || error.column > body.size()) std::abort();
}

// An error body reads as the enum, or as nothing; either way without harm.
template <class... E>
void decode_every_endpoint_error(std::string_view body) {
    ((void)decode_endpoint_error<E>(body), ...);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    check(body, decode_auction_list(body));
    check(body, decode_project_list(body));
    check(body, decode_ssh_key_list(body));
    check(body, decode_teammate_list(body));
    check(body, decode_instance_type_list(body));
    check(body, decode_kubernetes_cluster_list(body));
    check(body, decode_kubernetes_cluster_model(body));
    check(body, decode_get_bids_response(body));
    check(body, decode_get_instances_response(body));
    check(body, decode_bid_model(body));
    check(body, decode_http_validation_error(body));
    decode_every_endpoint_error<GetProjectsV2ProjectsGetError, GetMyTeammatesV2MeTeammatesGetError,
                                GetInstanceTypesV2InstanceTypesGetError, GetAuctionsV2SpotAvailabilityGetError,
                                GetSshKeysV2SshKeysGetError, GetInstancesV2InstancesGetError, GetBidsV2SpotBidsGetError,
                                CreateBidV2SpotBidsPostError, GetBidV2SpotBidsBidFidGetError,
                                CancelBidV2SpotBidsBidFidDeleteError, GetKubernetesClustersV2KubernetesClustersGetError,
                                GetKubernetesClusterV2KubernetesClustersClusterFidGetError>(body);
    return 0;
}
