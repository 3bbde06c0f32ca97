// The platform models as data: every field's key, value kind and member, in
// declared order (the order of the positional form and of the search for
// absent required fields).

#include "json/model_descriptor.hpp"
#include "models/account_models.hpp"
#include "models/bid_model.hpp"
#include "models/instance_model.hpp"
#include "models/instance_type_model.hpp"
#include "models/kubernetes_cluster_model.hpp"

namespace quorvan::models {

using json::field;

namespace {

// Launch-specification keys. Bids refer to this table through
// launch_specification_model_descriptor.
constexpr json::FieldDescriptor launch_specification_fields[] = {
    field<&LaunchSpecificationModel::volumes>("volumes"),
    field<&LaunchSpecificationModel::ssh_keys>("ssh_keys"),
    field<&LaunchSpecificationModel::startup_script>("startup_script"),
    field<&LaunchSpecificationModel::kubernetes_cluster>("kubernetes_cluster"),
    field<&LaunchSpecificationModel::image_version>("image_version"),
    field<&LaunchSpecificationModel::memory_gb>("memory_gb"),
};

// A second argument to field names the descriptor for a value that is not a plain scalar or list.
// Here that is the nested launch specification and the status enum. Each status key is then read
// against that enum's wire names.
constexpr json::FieldDescriptor bid_fields[] = {
    field<&BidModel::fid>("fid"),
    field<&BidModel::name>("name"),
    field<&BidModel::project>("project"),
    field<&BidModel::created_by>("created_by"),
    field<&BidModel::created_at>("created_at"),
    field<&BidModel::deactivated_at>("deactivated_at"),
    field<&BidModel::limit_price>("limit_price"),
    field<&BidModel::instance_quantity>("instance_quantity"),
    field<&BidModel::instance_type>("instance_type"),
    field<&BidModel::region>("region"),
    field<&BidModel::instances>("instances"),
    field<&BidModel::launch_specification>("launch_specification", &launch_specification_model_descriptor),
    field<&BidModel::status>("status", &bid_status_descriptor),
};

// Each list response pairs a data list with a next_cursor. The descriptor given to data is the
// element model, so every element is read as a BidModel or an InstanceModel.
constexpr json::FieldDescriptor get_bids_response_fields[] = {
    field<&GetBidsResponse::data>("data", &bid_model_descriptor),
    field<&GetBidsResponse::next_cursor>("next_cursor"),
};

// The member pointer and the key string are separate. Every key here is spelled like its member,
// but renaming a member leaves the wire key unchanged, and changing a key changes what is read.
constexpr json::FieldDescriptor instance_fields[] = {
    field<&InstanceModel::fid>("fid"),
    field<&InstanceModel::name>("name"),
    field<&InstanceModel::project>("project"),
    field<&InstanceModel::created_at>("created_at"),
    field<&InstanceModel::created_by>("created_by"),
    field<&InstanceModel::instance_type>("instance_type"),
    field<&InstanceModel::region>("region"),
    field<&InstanceModel::bid>("bid"),
    field<&InstanceModel::reservation>("reservation"),
    field<&InstanceModel::ssh_destination>("ssh_destination"),
    field<&InstanceModel::private_ip>("private_ip"),
    field<&InstanceModel::status>("status", &instance_status_descriptor),
};

// The same list shape as the bids response, but with instance elements.
constexpr json::FieldDescriptor get_instances_response_fields[] = {
    field<&GetInstancesResponse::data>("data", &instance_model_descriptor),
    field<&GetInstancesResponse::next_cursor>("next_cursor"),
};

// Instance-type fields carry no nested descriptor: each is read by its member's own type.
constexpr json::FieldDescriptor instance_type_fields[] = {
    field<&InstanceTypeModel::fid>("fid"),
    field<&InstanceTypeModel::name>("name"),
    field<&InstanceTypeModel::num_cpus>("num_cpus"),
    field<&InstanceTypeModel::cpu_type>("cpu_type"),
    field<&InstanceTypeModel::ram_gb>("ram_gb"),
    field<&InstanceTypeModel::num_gpus>("num_gpus"),
    field<&InstanceTypeModel::gpu_type>("gpu_type"),
    field<&InstanceTypeModel::gpu_memory_gb>("gpu_memory_gb"),
    field<&InstanceTypeModel::gpu_socket>("gpu_socket"),
    field<&InstanceTypeModel::local_storage_gb>("local_storage_gb"),
    field<&InstanceTypeModel::network_type>("network_type"),
    field<&InstanceTypeModel::ib_count>("ib_count"),
    field<&InstanceTypeModel::bridge_count>("bridge_count"),
};

// Auction fields are all read directly by member type.
constexpr json::FieldDescriptor auction_fields[] = {
    field<&AuctionModel::fid>("fid"),
    field<&AuctionModel::instance_type>("instance_type"),
    field<&AuctionModel::region>("region"),
    field<&AuctionModel::capacity>("capacity"),
    field<&AuctionModel::last_instance_price>("last_instance_price"),
    field<&AuctionModel::lowest_allocated_price>("lowest_allocated_price"),
    field<&AuctionModel::adjustable_memory>("adjustable_memory"),
    field<&AuctionModel::default_image_version>("default_image_version"),
};

// Projects have three keys, in this order.
constexpr json::FieldDescriptor project_fields[] = {
    field<&ProjectModel::fid>("fid"),
    field<&ProjectModel::name>("name"),
    field<&ProjectModel::created_at>("created_at"),
};

// The table belongs to NewSshKeyModel even though its name says only ssh_key.
constexpr json::FieldDescriptor ssh_key_fields[] = {
    field<&NewSshKeyModel::fid>("fid"),
    field<&NewSshKeyModel::name>("name"),
    field<&NewSshKeyModel::project>("project"),
    field<&NewSshKeyModel::public_key>("public_key"),
    field<&NewSshKeyModel::created_at>("created_at"),
    field<&NewSshKeyModel::required>("required"),
};

// Teammates carry both an id and an fid key, each bound to its own member.
constexpr json::FieldDescriptor teammate_fields[] = {
    field<&TeammateResponse::id>("id"),
    field<&TeammateResponse::fid>("fid"),
    field<&TeammateResponse::user_name>("user_name"),
    field<&TeammateResponse::email>("email"),
    field<&TeammateResponse::organization_role>("organization_role"),
    field<&TeammateResponse::project_ids>("project_ids"),
    field<&TeammateResponse::deactivated_at>("deactivated_at"),
};

// Each of the twelve KubernetesClusterModel members has an entry here, listed in the struct's
// order. Only status has a descriptor, the cluster-status enum.
constexpr json::FieldDescriptor kubernetes_cluster_fields[] = {
    field<&KubernetesClusterModel::fid>("fid"),
    field<&KubernetesClusterModel::project>("project"),
    field<&KubernetesClusterModel::name>("name"),
    field<&KubernetesClusterModel::region>("region"),
    field<&KubernetesClusterModel::created_at>("created_at"),
    field<&KubernetesClusterModel::kube_host>("kube_host"),
    field<&KubernetesClusterModel::ssh_keys>("ssh_keys"),
    field<&KubernetesClusterModel::instances>("instances"),
    field<&KubernetesClusterModel::join_command>("join_command"),
    field<&KubernetesClusterModel::status>("status", &kubernetes_cluster_status_descriptor),
    field<&KubernetesClusterModel::deleted_at>("deleted_at"),
    field<&KubernetesClusterModel::k8s_version>("k8s_version"),
};

}  // namespace

// Each public descriptor joins a type, a quoted name in the form "struct Name" and its field
// table. The name is plain text given to describe_model and is not derived from the type, so it
// must be kept in step by hand. The tables live in an unnamed namespace and are reached only
// through these descriptors.
const json::ModelDescriptor launch_specification_model_descriptor =
    json::describe_model<LaunchSpecificationModel>("struct LaunchSpecificationModel", launch_specification_fields);
// The bid table holds the address of launch_specification_model_descriptor, which is defined just
// above.
const json::ModelDescriptor bid_model_descriptor = json::describe_model<BidModel>("struct BidModel", bid_fields);
// The bids response reaches BidModel only through the pointer in its field table.
const json::ModelDescriptor get_bids_response_descriptor =
    json::describe_model<GetBidsResponse>("struct GetBidsResponse", get_bids_response_fields);
const json::ModelDescriptor instance_model_descriptor =
    json::describe_model<InstanceModel>("struct InstanceModel", instance_fields);
const json::ModelDescriptor get_instances_response_descriptor =
    json::describe_model<GetInstancesResponse>("struct GetInstancesResponse", get_instances_response_fields);
const json::ModelDescriptor instance_type_model_descriptor =
    json::describe_model<InstanceTypeModel>("struct InstanceTypeModel", instance_type_fields);
const json::ModelDescriptor auction_model_descriptor =
    json::describe_model<AuctionModel>("struct AuctionModel", auction_fields);
const json::ModelDescriptor project_model_descriptor =
    json::describe_model<ProjectModel>("struct ProjectModel", project_fields);
const json::ModelDescriptor new_ssh_key_model_descriptor =
    json::describe_model<NewSshKeyModel>("struct NewSshKeyModel", ssh_key_fields);
const json::ModelDescriptor teammate_response_descriptor =
    json::describe_model<TeammateResponse>("struct TeammateResponse", teammate_fields);
// This defines the descriptor that kubernetes_cluster_model.hpp declares extern.
const json::ModelDescriptor kubernetes_cluster_model_descriptor =
    json::describe_model<KubernetesClusterModel>("struct KubernetesClusterModel", kubernetes_cluster_fields);

}  // namespace quorvan::models
