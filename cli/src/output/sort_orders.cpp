/*
 * Ranks statuses and builds the three-way orders for bid, cluster, instance-type and name lists,
 * which stable_sort_by then applies. The list orders compare status rank first and then compare
 * created_at as text with the operands swapped, so the greater text comes first. Instance types
 * compare their name and then their region with compare_natural, and plain names compare by byte
 * order.
 */
#include "output/sort_orders.hpp"

namespace zelk::output {

using quorvan::models::BidModel;
using quorvan::models::BidStatus;
using quorvan::models::KubernetesClusterModel;
using quorvan::models::KubernetesClusterStatus;

int bid_status_rank(BidStatus status) noexcept {
    switch (status) {
        case BidStatus::Allocated:
            return 0;
        case BidStatus::Open:
            return 1;
        case BidStatus::Preempting:
            return 2;
        case BidStatus::Paused:
            return 3;
        case BidStatus::Terminated:
            return 4;
    }
    // Reached only by a value that none of the cases lists; such a value ranks with Terminated,
    // last.
    return 4;
}

int cluster_status_rank(KubernetesClusterStatus status) noexcept {
    switch (status) {
        case KubernetesClusterStatus::Available:
            return 0;
        case KubernetesClusterStatus::Pending:
            return 1;
        case KubernetesClusterStatus::Terminated:
            return 2;
    }
    // As for bids, a value that no case lists ranks last, with Terminated.
    return 2;
}

std::strong_ordering compare_bytes(std::string_view left, std::string_view right) noexcept {
    // char_traits<char> compares as unsigned char, so this is the byte order.
    const int result = left.compare(right);
    // Maps compare's negative, zero or positive int onto strong_ordering: "ab" against "b" is
    // negative, so "ab" is less.
    return result <=> 0;
}

std::strong_ordering bid_list_order(const BidModel& left, const BidModel& right) noexcept {
    // Only when the ranks tie do the timestamps decide. Passing right before left reverses them:
    // if left's created_at is greater byte-wise, compare_bytes(right, left) is less, so left comes
    // first.
    if (const auto rank = bid_status_rank(left.status) <=> bid_status_rank(right.status); rank != 0) return rank;
    return compare_bytes(right.created_at, left.created_at);
}

std::strong_ordering cluster_list_order(const KubernetesClusterModel& left,
                                        const KubernetesClusterModel& right) noexcept {
    if (const auto rank = cluster_status_rank(left.status) <=> cluster_status_rank(right.status); rank != 0)
        return rank;
    return compare_bytes(right.created_at, left.created_at);
}

std::strong_ordering bid_newest_first_order(const BidModel& left, const BidModel& right) noexcept {
    return compare_bytes(right.created_at, left.created_at);
}

std::strong_ordering instance_type_order(const InstanceTypeKey& left, const InstanceTypeKey& right) noexcept {
    if (const auto names = compare_natural(left.name, right.name); names != 0) return names;
    return compare_natural(left.region, right.region);
}

std::strong_ordering string_ascending_order(std::string_view left, std::string_view right) noexcept {
    return compare_bytes(left, right);
}

void sort_bids(std::vector<BidModel>& bids) { stable_sort_by(bids, bid_list_order); }

void sort_clusters(std::vector<KubernetesClusterModel>& clusters) { stable_sort_by(clusters, cluster_list_order); }

void sort_names_unique(std::vector<std::string>& names) {
    stable_sort_by(
        names, [](const std::string& left, const std::string& right) { return string_ascending_order(left, right); });
    // std::unique drops only adjacent repeats, so it needs the sort above first: {b, a, b} sorts
    // to {a, b, b} and becomes {a, b}.
    names.erase(std::unique(names.begin(), names.end()), names.end());
}

}  // namespace zelk::output
