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

// Every body decoder, once: X(name, Value, descriptor) stands for
// `json::Decoded<Value> decode_<name>(std::string_view body, json::DecodeBudget* budget = nullptr)`,
// which reads a model (or a list of models) by that model's descriptor,
// counting what it builds against the budget when one is given. The declarations
// below, their definitions and `for_each_body_decoder` all come from this
// list, so a decoder added here is also one the decoding tests can name and
// the fuzzer feeds.
#define QUORVAN_BODY_DECODERS(X)                                                                         \
    X(auction_list, std::vector<AuctionModel>, auction_model_descriptor)                                 \
    X(project_list, std::vector<ProjectModel>, project_model_descriptor)                                 \
    X(ssh_key_list, std::vector<NewSshKeyModel>, new_ssh_key_model_descriptor)                           \
    X(teammate_list, std::vector<TeammateResponse>, teammate_response_descriptor)                        \
    X(instance_type_list, std::vector<InstanceTypeModel>, instance_type_model_descriptor)                \
    X(kubernetes_cluster_list, std::vector<KubernetesClusterModel>, kubernetes_cluster_model_descriptor) \
    X(kubernetes_cluster_model, KubernetesClusterModel, kubernetes_cluster_model_descriptor)             \
    X(get_bids_response, GetBidsResponse, get_bids_response_descriptor)                                  \
    X(get_instances_response, GetInstancesResponse, get_instances_response_descriptor)                   \
    X(bid_model, BidModel, bid_model_descriptor)

#define QUORVAN_DECLARE_BODY_DECODER(name, Value, descriptor) \
    json::Decoded<Value> decode_##name(std::string_view body, json::DecodeBudget* budget = nullptr);
QUORVAN_BODY_DECODERS(QUORVAN_DECLARE_BODY_DECODER)
#undef QUORVAN_DECLARE_BODY_DECODER

// Calls `visit(name, decode)` for every decoder, in the list's order, where
// `decode(body)` is `decode_<name>(body)` ("bid_model" names
// `decode_bid_model`), `decode(body, budget)` the same with a budget.
template <class Visit>
void for_each_body_decoder(Visit&& visit) {
#define QUORVAN_VISIT_BODY_DECODER(name, Value, descriptor) \
    visit(std::string_view(#name),                          \
          [](std::string_view body, json::DecodeBudget* budget = nullptr) { return decode_##name(body, budget); });
    QUORVAN_BODY_DECODERS(QUORVAN_VISIT_BODY_DECODER)
#undef QUORVAN_VISIT_BODY_DECODER
}

}  // namespace quorvan::models
