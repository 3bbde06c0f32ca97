/*
 * Checks the list orders in sort_orders. Bids and clusters sort by a status rank, then newest
 * first. Creation times compare as raw text, instances and instance types by natural name order,
 * and names by a byte-wise unique sort. Several tests give records equal keys and check that their
 * input order survives, which shows the sorts are stable. stable_sort_by and
 * instance_newest_first_order are also applied to a wrapper type, Candidate, and order it by the
 * instance it holds.
 */
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures.hpp"
#include "output/sort_orders.hpp"

namespace {

using quorvan::models::BidModel;
using quorvan::models::BidStatus;
using quorvan::models::InstanceModel;
using quorvan::models::KubernetesClusterModel;
using quorvan::models::KubernetesClusterStatus;
using namespace zelk::output;

// Collects each record's fid in list order, so a whole ordering is checked with one comparison.
template <class Record>
std::vector<std::string> fids(const std::vector<Record>& records) {
    std::vector<std::string> out;
    for (const auto& r : records) out.push_back(r.fid);
    return out;
}

TEST(SortOrders, BidsByStatusRankThenNewestFirstStably) {
    std::vector<BidModel> bids{
        fixtures::bid("t", BidStatus::Terminated),
        fixtures::bid("p", BidStatus::Paused),
        fixtures::bid("o-old", BidStatus::Open, "2024-05-01T10:00:00Z"),
        fixtures::bid("a", BidStatus::Allocated),
        fixtures::bid("o-new", BidStatus::Open, "2024-05-02T09:00:00Z"),
        fixtures::bid("e", BidStatus::Preempting),
        fixtures::bid("o-twin", BidStatus::Open, "2024-05-01T10:00:00Z"),
    };
    sort_bids(bids);
    // The expected order gives the ranks Allocated, Open, Preempting, Paused, Terminated. Among
    // the Open bids the newest comes first, and the two with the same time keep their input order,
    // o-old before o-twin. The fixture forms each fid by putting "bid_" before the name.
    EXPECT_EQ(fids(bids),
              (std::vector<std::string>{"bid_a", "bid_o-new", "bid_o-old", "bid_o-twin", "bid_e", "bid_p", "bid_t"}));
}

TEST(SortOrders, ClustersByStatusRankThenNewestFirst) {
    std::vector<KubernetesClusterModel> clusters{
        fixtures::cluster("p-old", KubernetesClusterStatus::Pending, "2024-05-01T10:00:00Z"),
        fixtures::cluster("t", KubernetesClusterStatus::Terminated),
        fixtures::cluster("p-new", KubernetesClusterStatus::Pending, "2024-06-01T10:00:00Z"),
        fixtures::cluster("a", KubernetesClusterStatus::Available),
    };
    sort_clusters(clusters);
    // Available ranks before Pending and Pending before Terminated; within Pending the newer comes
    // first.
    EXPECT_EQ(fids(clusters), (std::vector<std::string>{"clust_a", "clust_p-new", "clust_p-old", "clust_t"}));
}

TEST(SortOrders, CreationTimesCompareAsTextNotAsInstants) {
    // Each pair: the first is shown first in a newest-first order.
    const std::pair<std::string, std::string> cases[] = {
        {"2024-05-02T09:00:00Z", "2024-05-01T10:00:00Z"},
        {"2024-05-01T10:00:00Z", "2024-05-01T10:00:00.500Z"},     // 'Z' > '.'
        {"2024-05-01T12:00:00+02:00", "2024-05-01T11:00:00Z"},    // the earlier instant
        {"2024-05-01T10:00:00Zx", "2024-05-01T10:00:00Z"},        // the longer text first
        {"2024-05-01T10:00:00\xc3\xa9", "2024-05-01T10:00:00z"},  // bytes unsigned
    };
    // Each case is checked in both argument orders and through bid_list_order and
    // instance_newest_first_order as well, so all three orders compare times the same way.
    for (const auto& [first, second] : cases) {
        SCOPED_TRACE(first + " / " + second);
        const auto x = fixtures::bid("x", BidStatus::Open, first);
        const auto y = fixtures::bid("y", BidStatus::Open, second);
        EXPECT_TRUE(bid_newest_first_order(x, y) < 0);
        EXPECT_TRUE(bid_newest_first_order(y, x) > 0);
        EXPECT_TRUE(bid_list_order(x, y) < 0);
        EXPECT_TRUE(
            instance_newest_first_order(fixtures::instance("x", "x", first), fixtures::instance("y", "y", second)) < 0);
    }
}

struct Candidate {
    InstanceModel instance;
    bool running = false;
};

TEST(SortOrders, InstancesOfPairedRecordsSortByTheirInstance) {
    std::vector<Candidate> candidates{
        {fixtures::instance("i1", "node-10", "2024-05-01T10:00:00Z")},
        {fixtures::instance("i2", "node-2", "2024-05-03T10:00:00Z")},
        {fixtures::instance("i3", "node-2", "2024-05-02T10:00:00Z")},
    };
    // Newest first puts i2 first and i1 last, with i3 between them.
    stable_sort_by(candidates, instance_newest_first_order<Candidate>);
    EXPECT_EQ(candidates[0].instance.fid, "i2");
    EXPECT_EQ(candidates[2].instance.fid, "i1");

    // Natural name order puts node-2 before node-10. It keeps i2 ahead of i3, as the time sort
    // left them, because their names are equal.
    name_natural_order(candidates);
    EXPECT_EQ(candidates[0].instance.fid, "i2");
    EXPECT_EQ(candidates[1].instance.fid, "i3");
    EXPECT_EQ(candidates[2].instance.fid, "i1");
}

TEST(SortOrders, InstancesByNaturalNameKeepEqualNamesInOrder) {
    std::vector<InstanceModel> instances{
        fixtures::instance("i1", "node-10"), fixtures::instance("i2", "node-2"), fixtures::instance("i3", "node-2"),
        fixtures::instance("i4", "node-1"),  fixtures::instance("i5", "Node-3"),
    };
    name_natural_order(instances);
    // Node-3 comes first because 'N' is below 'n' as a code point. The numbers then order node-1,
    // node-2, node-10 by value, and i2 stays before i3.
    EXPECT_EQ(fids(instances), (std::vector<std::string>{"i5", "i4", "i2", "i3", "i1"}));
}

struct TypeRow {
    int id;
    InstanceTypeKey key;
};

TEST(SortOrders, InstanceTypesByNaturalNameThenRegion) {
    std::vector<TypeRow> rows{
        {0, {"16x-large", "zone-1"}}, {1, {"8x-small", "zone-10"}}, {2, {"8x-small", "zone-9"}},
        {3, {"8x-small", "zone-9"}},  {4, {"a100", "zone-1"}},
    };
    // Keys compare by natural name, then by region. 8x-small comes before 16x-large because 8 <
    // 16, digits before 'a' put a100 last, and zone-9 comes before zone-10. Rows 2 and 3 have
    // equal keys and keep their order.
    stable_sort_by(rows, [](const TypeRow& l, const TypeRow& r) { return instance_type_order(l.key, r.key); });
    std::vector<int> ids;
    for (const auto& row : rows) ids.push_back(row.id);
    EXPECT_EQ(ids, (std::vector<int>{2, 3, 1, 0, 4}));
}

TEST(SortOrders, NamesAscendingByteWiseEachOnce) {
    std::vector<std::string> names{"a100", "H100", "A100", "H100", "a100"};
    // Upper-case letters have lower bytes than lower-case ones, and each duplicate is kept once.
    sort_names_unique(names);
    EXPECT_EQ(names, (std::vector<std::string>{"A100", "H100", "a100"}));
}

TEST(SortOrders, EmptyAndSingleListsStayUnchanged) {
    // An empty list and a one-element list show that the sorts accept sizes with nothing to
    // reorder.
    std::vector<BidModel> none;
    sort_bids(none);
    EXPECT_TRUE(none.empty());
    std::vector<KubernetesClusterModel> one{fixtures::cluster("only", KubernetesClusterStatus::Terminated)};
    sort_clusters(one);
    EXPECT_EQ(fids(one), std::vector<std::string>{"clust_only"});
}

}  // namespace
