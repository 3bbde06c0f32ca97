/*
 * Maps statuses between enum values and wire names. Lookups scan the wire-name tables, and JSON
 * reading goes through json::read_enum with the matching descriptor. In both directions a name's
 * position in its table is the enum's number.
 */
#include "models/status_enums.hpp"

#include "json/model_reader.hpp"

namespace quorvan::models {

namespace {

// The match is linear, exact and case-sensitive. For example, "STATUS_RUNNING" sits at index 5 and
// yields StatusRunning, while "status_running" yields nothing.
template <class E, std::size_t N>
std::optional<E> find_wire(const std::string_view (&names)[N], std::string_view wire) noexcept {
    for (std::size_t i = 0; i < N; ++i)
        if (names[i] == wire) return static_cast<E>(i);
    return std::nullopt;
}

template <class E>
bool deserialize_status(json::Reader& reader, const json::EnumDescriptor& enumeration, E& out) {
    // read_enum yields a plain number. Each descriptor is built from the same wire-name table as
    // the enum order, so the cast keeps that numbering.
    std::uint8_t number = 0;
    if (!json::read_enum(reader, enumeration, number)) return false;
    out = static_cast<E>(number);
    return true;
}

}  // namespace

bool deserialize_bid_status(json::Reader& reader, BidStatus& out) {
    return deserialize_status(reader, bid_status_descriptor, out);
}
bool deserialize_instance_status(json::Reader& reader, InstanceStatus& out) {
    return deserialize_status(reader, instance_status_descriptor, out);
}
bool deserialize_kubernetes_cluster_status(json::Reader& reader, KubernetesClusterStatus& out) {
    return deserialize_status(reader, kubernetes_cluster_status_descriptor, out);
}

std::optional<BidStatus> bid_status_from_wire(std::string_view wire) noexcept {
    return find_wire<BidStatus>(bid_status_wire_names, wire);
}
std::optional<InstanceStatus> instance_status_from_wire(std::string_view wire) noexcept {
    return find_wire<InstanceStatus>(instance_status_wire_names, wire);
}
std::optional<KubernetesClusterStatus> kubernetes_cluster_status_from_wire(std::string_view wire) noexcept {
    return find_wire<KubernetesClusterStatus>(kubernetes_cluster_status_wire_names, wire);
}

}  // namespace quorvan::models
