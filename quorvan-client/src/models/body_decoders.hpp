#pragma once
// One decoder per success body: the whole body text in, the model (or the
// list of models) out, or the one decoding error. Nothing but whitespace may
// follow the value, and no partial value is ever returned.

#include <string_view>
#include <vector>

#include "json/decode_error.hpp"
#include "models/account_models.hpp"
#include "models/bid_model.hpp"
#include "models/instance_model.hpp"
#include "models/instance_type_model.hpp"
#include "models/kubernetes_cluster_model.hpp"

namespace quorvan::models {

json::Decoded<std::vector<AuctionModel>> decode_auction_list(std::string_view body);
json::Decoded<std::vector<ProjectModel>> decode_project_list(std::string_view body);
json::Decoded<std::vector<NewSshKeyModel>> decode_ssh_key_list(std::string_view body);
json::Decoded<std::vector<TeammateResponse>> decode_teammate_list(std::string_view body);
json::Decoded<std::vector<InstanceTypeModel>> decode_instance_type_list(std::string_view body);
json::Decoded<std::vector<KubernetesClusterModel>> decode_kubernetes_cluster_list(std::string_view body);
json::Decoded<KubernetesClusterModel> decode_kubernetes_cluster_model(std::string_view body);
json::Decoded<GetBidsResponse> decode_get_bids_response(std::string_view body);
json::Decoded<GetInstancesResponse> decode_get_instances_response(std::string_view body);
json::Decoded<BidModel> decode_bid_model(std::string_view body);

}  // namespace quorvan::models
