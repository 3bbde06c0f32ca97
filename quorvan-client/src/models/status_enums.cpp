#include "models/status_enums.hpp"

namespace quorvan::models {

namespace {

template <class E, std::size_t N>
std::optional<E> find_wire(const std::string_view (&names)[N], std::string_view wire) noexcept {
    for (std::size_t i = 0; i < N; ++i)
        if (names[i] == wire) return static_cast<E>(i);
    return std::nullopt;
}

}  // namespace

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
