// The create-bid body and the sort direction, byte for byte.
#include <gtest/gtest.h>

#include <string>

#include "models/request_bodies.hpp"

namespace quorvan::models {
namespace {

// The project, region, instance type and price are fixed, so each case varies only the quantity,
// name and launch specification.
CreateBidRequest bid(std::string name, std::int32_t quantity, LaunchSpecificationModel launch) {
    return CreateBidRequest{"proj-1", "us-east-1", "it-8xa100", "$2.50", quantity, std::move(name), std::move(launch)};
}

TEST(CreateBidBody, CompactWithKeysInDeclaredOrder) {
    struct Case {
        CreateBidRequest request;
        std::string expected;
    };
    const Case cases[] = {
        {bid("train", 3, {{}, {"key-1", "key-2"}, {}, {}, {}, {}}),
         R"({"project":"proj-1","region":"us-east-1","instance_type":"it-8xa100","limit_price":"$2.50","instance_quantity":3,"name":"train","launch_specification":{"volumes":[],"ssh_keys":["key-1","key-2"]}})"},
        {bid("with \"quote\" \\ and\ttab", 1, {{}, {}, {}, "clu-1", {}, {}}),
         R"({"project":"proj-1","region":"us-east-1","instance_type":"it-8xa100","limit_price":"$2.50","instance_quantity":1,"name":"with \"quote\" \\ and\ttab","launch_specification":{"volumes":[],"ssh_keys":[],"kubernetes_cluster":"clu-1"}})"},
        {bid("\u8a13\u7df4-\u00e9", -2, {{}, {"k"}, {}, {}, {}, 64}),
         "{\"project\":\"proj-1\",\"region\":\"us-east-1\",\"instance_type\":\"it-8xa100\",\"limit_price\":\"$2.50\","
         "\"instance_quantity\":-2,\"name\":\"\u8a13\u7df4-\u00e9\",\"launch_specification\":{\"volumes\":[],"
         "\"ssh_keys\":[\"k\"],\"memory_gb\":64}}"},
        {bid("", 0, {{"vol-1", "vol-2"}, {"k"}, "#!/bin/sh\necho \x01", "c", "v2", -1}),
         R"({"project":"proj-1","region":"us-east-1","instance_type":"it-8xa100","limit_price":"$2.50","instance_quantity":0,"name":"","launch_specification":{"volumes":["vol-1","vol-2"],"ssh_keys":["k"],"startup_script":"#!/bin/sh\necho \u0001","kubernetes_cluster":"c","image_version":"v2","memory_gb":-1}})"},
        {bid("max", 2147483647, {}),
         R"({"project":"proj-1","region":"us-east-1","instance_type":"it-8xa100","limit_price":"$2.50","instance_quantity":2147483647,"name":"max","launch_specification":{"volumes":[],"ssh_keys":[]}})"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(serialize_create_bid_request(c.request), c.expected);
    }
}

TEST(CreateBidBody, LaunchSpecificationAloneAppendsItsObject) {
    std::string out = "x=";
    // The function appends to the existing string rather than returning a new one, so the "x="
    // prefix stays in front.
    serialize_launch_specification_model(out, LaunchSpecificationModel{{}, {"k"}, {}, {}, "img", {}});
    EXPECT_EQ(out, R"(x={"volumes":[],"ssh_keys":["k"],"image_version":"img"})");
}

TEST(SortDirectionText, QuotedWireText) {
    // The result includes its own quotes, so it is a complete JSON string value.
    EXPECT_EQ(serialize_sort_direction(SortDirection::Asc), "\"asc\"");
    EXPECT_EQ(serialize_sort_direction(SortDirection::Desc), "\"desc\"");
}

}  // namespace
}  // namespace quorvan::models
