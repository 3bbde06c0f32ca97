#pragma once
// The orders in which bids, clusters, instances and names are shown. Each is
// a three-way comparison (less = shown first); lists are sorted with a stable
// sort, so records an order calls equal keep the order they arrived in.
// Creation times are compared as the platform's text, never parsed.

#include <algorithm>
#include <compare>
#include <string>
#include <string_view>
#include <vector>

#include "models/bid_model.hpp"
#include "models/kubernetes_cluster_model.hpp"
#include "output/instance_access.hpp"
#include "output/natural_order.hpp"

namespace zelk::output {

// Allocated 0, Open 1, Preempting 2, Paused 3, Terminated 4.
int bid_status_rank(quorvan::models::BidStatus status) noexcept;
// Available 0, Pending 1, Terminated 2.
int cluster_status_rank(quorvan::models::KubernetesClusterStatus status) noexcept;

// UTF-8 bytes compared as unsigned numbers; a prefix is the smaller.
std::strong_ordering compare_bytes(std::string_view left, std::string_view right) noexcept;

// Status rank ascending, then created_at descending (newest first).
std::strong_ordering bid_list_order(const quorvan::models::BidModel& left,
                                    const quorvan::models::BidModel& right) noexcept;
std::strong_ordering cluster_list_order(const quorvan::models::KubernetesClusterModel& left,
                                        const quorvan::models::KubernetesClusterModel& right) noexcept;

// created_at descending.
std::strong_ordering bid_newest_first_order(const quorvan::models::BidModel& left,
                                            const quorvan::models::BidModel& right) noexcept;

// The instance's created_at descending.
template <InstanceRecord Record>
std::strong_ordering instance_newest_first_order(const Record& left, const Record& right) noexcept {
    return compare_bytes(instance_of(right).created_at, instance_of(left).created_at);
}

// The instance's name by compare_natural, ascending.
template <InstanceRecord Record>
std::strong_ordering instance_name_order(const Record& left, const Record& right) noexcept {
    return compare_natural(instance_of(left).name, instance_of(right).name);
}

// A row of the instance-type table: the type's name and the region of its
// availability record.
struct InstanceTypeKey {
    std::string_view name;
    std::string_view region;
};

// Name by compare_natural, then region by compare_natural.
std::strong_ordering instance_type_order(const InstanceTypeKey& left, const InstanceTypeKey& right) noexcept;

// Texts ascending, byte-wise.
std::strong_ordering string_ascending_order(std::string_view left, std::string_view right) noexcept;

// Sorts in place, stably, by a three-way order.
template <class Record, class Order>
void stable_sort_by(std::vector<Record>& records, Order order) {
    std::stable_sort(records.begin(), records.end(),
                     [&order](const Record& left, const Record& right) { return order(left, right) < 0; });
}

// Bids by bid_list_order.
void sort_bids(std::vector<quorvan::models::BidModel>& bids);

// Clusters by cluster_list_order.
void sort_clusters(std::vector<quorvan::models::KubernetesClusterModel>& clusters);

// Instances by name under compare_natural, so node-2 comes before node-10.
template <InstanceRecord Record>
void name_natural_order(std::vector<Record>& instances) {
    stable_sort_by(instances, [](const Record& left, const Record& right) { return instance_name_order(left, right); });
}

// Texts ascending byte-wise with repeats dropped: each name listed once.
void sort_names_unique(std::vector<std::string>& names);

}  // namespace zelk::output
