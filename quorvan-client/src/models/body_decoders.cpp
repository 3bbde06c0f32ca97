#include "models/body_decoders.hpp"

#include "json/model_reader.hpp"

namespace quorvan::models {

json::Decoded<std::vector<AuctionModel>> decode_auction_list(std::string_view body) {
    return json::decode_model_list<AuctionModel>(body, auction_model_descriptor);
}
json::Decoded<std::vector<ProjectModel>> decode_project_list(std::string_view body) {
    return json::decode_model_list<ProjectModel>(body, project_model_descriptor);
}
json::Decoded<std::vector<NewSshKeyModel>> decode_ssh_key_list(std::string_view body) {
    return json::decode_model_list<NewSshKeyModel>(body, new_ssh_key_model_descriptor);
}
json::Decoded<std::vector<TeammateResponse>> decode_teammate_list(std::string_view body) {
    return json::decode_model_list<TeammateResponse>(body, teammate_response_descriptor);
}
json::Decoded<std::vector<InstanceTypeModel>> decode_instance_type_list(std::string_view body) {
    return json::decode_model_list<InstanceTypeModel>(body, instance_type_model_descriptor);
}
json::Decoded<std::vector<KubernetesClusterModel>> decode_kubernetes_cluster_list(std::string_view body) {
    return json::decode_model_list<KubernetesClusterModel>(body, kubernetes_cluster_model_descriptor);
}
json::Decoded<KubernetesClusterModel> decode_kubernetes_cluster_model(std::string_view body) {
    return json::decode_model<KubernetesClusterModel>(body, kubernetes_cluster_model_descriptor);
}
json::Decoded<GetBidsResponse> decode_get_bids_response(std::string_view body) {
    return json::decode_model<GetBidsResponse>(body, get_bids_response_descriptor);
}
json::Decoded<GetInstancesResponse> decode_get_instances_response(std::string_view body) {
    return json::decode_model<GetInstancesResponse>(body, get_instances_response_descriptor);
}
json::Decoded<BidModel> decode_bid_model(std::string_view body) {
    return json::decode_model<BidModel>(body, bid_model_descriptor);
}

}  // namespace quorvan::models
