/*
 * Checks the query strings built for the bid and instance lists. Keys come in a fixed order, and
 * values are percent-encoded with spaces as '+'. The cursor, sort fields and bid status are
 * written as JSON text first, so strings among them arrive quoted, while the other fields go as
 * plain text.
 */
#include <gtest/gtest.h>

#include "apis/instances_api.hpp"
#include "apis/spot_api.hpp"

namespace quorvan::apis {
namespace {

TEST(BidsQuery, KeysInCatalogueOrderWithTheirEncodings) {
    GetBidsQuery all;
    // As JSON text the cursor gains quotes and escapes its quote and backslash, so its bytes
    // encode to %22c%5C%221%5C%5C%22.
    all.next_cursor = models::JsonValue("c\"1\\");
    all.sort_by = "created at";
    all.sort_dir = models::SortDirection::Desc;
    all.project = "p 1";
    all.instance_type = "it";
    all.region = "r/1";
    all.status = "Allocated";
    all.name = "a&b=c";
    all.limit = -5;
    EXPECT_EQ(get_bids_query(all),
              "?next_cursor=%22c%5C%221%5C%5C%22&sort_by=%22created+at%22&sort_dir=%22desc%22&project=p+1"
              "&instance_type=it&region=r%2F1&status=%22Allocated%22&name=a%26b%3Dc&limit=-5");

    // With no field set nothing is added, not even the '?'.
    EXPECT_EQ(get_bids_query({}), "");
    GetBidsQuery limit_zero;
    limit_zero.limit = 0;
    // A limit of 0 is still sent: only an unset limit is left out.
    EXPECT_EQ(get_bids_query(limit_zero), "?limit=0");
    GetBidsQuery number_cursor;
    number_cursor.next_cursor = models::JsonValue::unsigned_integer(7);
    EXPECT_EQ(get_bids_query(number_cursor), "?next_cursor=7");
}

TEST(InstancesQuery, ProjectAlwaysAndOnePairPerListElement) {
    GetInstancesQuery q;
    // project is sent even when empty, unlike every other field.
    EXPECT_EQ(get_instances_query(q), "?project=");
    q.project = "p1";
    q.next_cursor = models::JsonValue("abc");
    // An empty list adds no pair, and each element of a list adds its own key=value.
    q.status_in = {};
    q.bid_fid_in = {"b1", "b 2"};
    EXPECT_EQ(get_instances_query(q), "?next_cursor=%22abc%22&project=p1&bid_fid_in=b1&bid_fid_in=b+2");

    GetInstancesQuery all;
    all.next_cursor = models::JsonValue("c");
    all.sort_by = "name";
    all.sort_dir = models::SortDirection::Asc;
    all.project = "p";
    all.instance_type = "it";
    all.region = "r";
    all.status_in = {"STATUS_RUNNING"};
    all.order_type_in = {"spot"};
    all.bid_fid_in = {"b"};
    all.reservation_fid_in = {"res"};
    all.limit = 3;
    EXPECT_EQ(get_instances_query(all),
              "?next_cursor=%22c%22&sort_by=%22name%22&sort_dir=%22asc%22&project=p&instance_type=it&region=r"
              "&status_in=STATUS_RUNNING&order_type_in=spot&bid_fid_in=b&reservation_fid_in=res&limit=3");
}

}  // namespace
}  // namespace quorvan::apis
