#pragma once
// The platform's status enums. Their declared order is their number, which
// other code uses for ranks, colours and range tests, so never reorder them.

#include <cstdint>
#include <optional>
#include <string_view>

#include "json/model_descriptor.hpp"

namespace quorvan::models {

enum class BidStatus : std::uint8_t { Open, Allocated, Preempting, Terminated, Paused };

enum class InstanceStatus : std::uint8_t {
    StatusNew,
    StatusConfirmed,
    StatusScheduled,
    StatusInitializing,
    StatusStarting,
    StatusRunning,
    StatusStopping,
    StatusStopped,
    StatusTerminated,
    StatusRelocating,
    StatusPreempting,
    StatusPreempted,
    StatusReplaced,
    StatusPaused,
    StatusError,
};

enum class KubernetesClusterStatus : std::uint8_t { Pending, Available, Terminated };

inline constexpr std::string_view bid_status_wire_names[] = {"Open", "Allocated", "Preempting", "Terminated", "Paused"};
inline constexpr std::string_view instance_status_wire_names[] = {
    "STATUS_NEW",        "STATUS_CONFIRMED", "STATUS_SCHEDULED", "STATUS_INITIALIZING", "STATUS_STARTING",
    "STATUS_RUNNING",    "STATUS_STOPPING",  "STATUS_STOPPED",   "STATUS_TERMINATED",   "STATUS_RELOCATING",
    "STATUS_PREEMPTING", "STATUS_PREEMPTED", "STATUS_REPLACED",  "STATUS_PAUSED",       "STATUS_ERROR"};
inline constexpr std::string_view instance_status_variant_names[] = {
    "StatusNew",        "StatusConfirmed", "StatusScheduled", "StatusInitializing", "StatusStarting",
    "StatusRunning",    "StatusStopping",  "StatusStopped",   "StatusTerminated",   "StatusRelocating",
    "StatusPreempting", "StatusPreempted", "StatusReplaced",  "StatusPaused",       "StatusError"};
inline constexpr std::string_view kubernetes_cluster_status_wire_names[] = {"Pending", "Available", "Terminated"};

inline constexpr json::EnumDescriptor bid_status_descriptor = json::describe_enum(bid_status_wire_names);
inline constexpr json::EnumDescriptor instance_status_descriptor = json::describe_enum(instance_status_wire_names);
inline constexpr json::EnumDescriptor kubernetes_cluster_status_descriptor =
    json::describe_enum(kubernetes_cluster_status_wire_names);

// Wire names: what JSON bodies carry ("STATUS_RUNNING", "Open", "Pending").
constexpr std::string_view to_wire(BidStatus s) noexcept { return bid_status_wire_names[static_cast<int>(s)]; }
constexpr std::string_view to_wire(InstanceStatus s) noexcept {
    return instance_status_wire_names[static_cast<int>(s)];
}
constexpr std::string_view to_wire(KubernetesClusterStatus s) noexcept {
    return kubernetes_cluster_status_wire_names[static_cast<int>(s)];
}

// Variant names: the texts shown to users ("StatusRunning", "Open",
// "Pending"). For bids and clusters they equal the wire names.
constexpr std::string_view variant_name(BidStatus s) noexcept { return to_wire(s); }
constexpr std::string_view variant_name(InstanceStatus s) noexcept {
    return instance_status_variant_names[static_cast<int>(s)];
}
constexpr std::string_view variant_name(KubernetesClusterStatus s) noexcept { return to_wire(s); }

// The status whose wire name is exactly `wire`, if any.
std::optional<BidStatus> bid_status_from_wire(std::string_view wire) noexcept;
std::optional<InstanceStatus> instance_status_from_wire(std::string_view wire) noexcept;
std::optional<KubernetesClusterStatus> kubernetes_cluster_status_from_wire(std::string_view wire) noexcept;

// Reads one status at the reader's position, as a wire-name string or as a
// one-key object {"WireName": null}.
bool deserialize_bid_status(json::Reader& reader, BidStatus& out);
bool deserialize_instance_status(json::Reader& reader, InstanceStatus& out);
bool deserialize_kubernetes_cluster_status(json::Reader& reader, KubernetesClusterStatus& out);

}  // namespace quorvan::models
