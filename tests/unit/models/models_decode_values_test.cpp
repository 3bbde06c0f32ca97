// What the decoders produce: every field lands in its member, in both forms,
// and the status enums keep their numbers and names.
#include <gtest/gtest.h>

#include <string>

#include "json/reader.hpp"
#include "models/validation_error.hpp"
#include "models_decode_support.hpp"

namespace quorvan::models {
namespace {

using testing::object;
using testing::with;

// The two forms nest each other: the object-form bid gives its launch specification as a
// positional array, and the array-form bid gives it as an object, so one comparison covers both
// readers at two levels. The object form also carries an unknown key with nested content that must
// be skipped.
TEST(DecodeValues, BidInBothFormsGivesTheSameModel) {
    const std::string as_object = R"( {"fid":"b1","name":"night-run","project":"p1","created_by":"u1",
        "created_at":"2024-05-01T10:00:00Z","deactivated_at":null,"limit_price":"$1.50",
        "instance_quantity":-1,"instance_type":"it1","region":"us-east-1","instances":[],
        "unknown":{"deep":[1,2,{"x":null}]},
        "launch_specification":["vol",["k1","k2"],"#!/bin/sh\necho \u00e9",null,"v2",64],
        "status":{"Paused":null}} )";
    const std::string as_array = R"(["b1","night-run","p1","u1","2024-05-01T10:00:00Z",null,"$1.50",-1,"it1",
        "us-east-1",[],{"volumes":"vol","ssh_keys":["k1","k2"],"startup_script":"#!/bin/sh\necho é",
        "image_version":"v2","memory_gb":64},"Paused"])";
    // The array form above puts a string where volumes wants a list: fix it.
    std::string fixed_array = as_array;
    // The search is for the five-byte token "vol" with its quotes. The key "volumes" does not
    // match, since a u and not a quote follows "vol", so only the value is wrapped into a
    // one-element list.
    fixed_array.replace(fixed_array.find(R"("vol")"), 5, R"(["vol"])");
    std::string fixed_object = as_object;
    fixed_object.replace(fixed_object.find(R"("vol")"), 5, R"(["vol"])");

    const auto a = decode_bid_model(fixed_object);
    const auto b = decode_bid_model(fixed_array);
    ASSERT_TRUE(a) << a.error().message;
    ASSERT_TRUE(b) << b.error().message;
    // The two models are compared first, so every field check that follows holds for b as well.
    EXPECT_EQ(*a, *b);
    EXPECT_EQ(a->fid, "b1");
    EXPECT_EQ(a->created_at, "2024-05-01T10:00:00Z");
    // A null deactivated_at decodes to an empty optional rather than failing.
    EXPECT_FALSE(a->deactivated_at);
    EXPECT_EQ(a->limit_price, "$1.50");
    // A negative quantity is accepted, so the field is signed.
    EXPECT_EQ(a->instance_quantity, -1);
    EXPECT_EQ(a->region, "us-east-1");
    EXPECT_TRUE(a->instances.empty());
    EXPECT_EQ(a->launch_specification.volumes, std::vector<std::string>{"vol"});
    EXPECT_EQ(a->launch_specification.ssh_keys, (std::vector<std::string>{"k1", "k2"}));
    EXPECT_EQ(a->launch_specification.startup_script, "#!/bin/sh\necho \xc3\xa9");
    // Two inputs leave kubernetes_cluster empty: the null in the fourth slot of the array form,
    // and the absent key in the object form.
    EXPECT_FALSE(a->launch_specification.kubernetes_cluster);
    EXPECT_EQ(a->launch_specification.image_version, "v2");
    EXPECT_EQ(a->launch_specification.memory_gb, 64);
    // The status reads from {"Paused":null} in the object form and from the bare string "Paused"
    // in the array form.
    EXPECT_EQ(a->status, BidStatus::Paused);
}

// One page mixes an array-form and an object-form instance in the same data list, and the object
// one gives its status as a single-key object.
TEST(DecodeValues, PagesListsAndOptionalFields) {
    const auto page = decode_get_instances_response(
        R"({"next_cursor":"c2","data":[["i","n","p","t","u","it",null,"b1",null,"",null,"STATUS_RUNNING"],
            {"fid":"j","name":"m","project":"p","created_at":"t","created_by":"u","instance_type":"it",
             "status":{"STATUS_ERROR":null},"private_ip":"10.0.0.2"}]})");
    ASSERT_TRUE(page) << page.error().message;
    EXPECT_EQ(page->next_cursor, "c2");
    ASSERT_EQ(page->data.size(), 2u);
    EXPECT_EQ(page->data[0].bid, "b1");
    EXPECT_EQ(page->data[0].ssh_destination, "");  // present but empty is kept
    EXPECT_FALSE(page->data[0].region);
    EXPECT_EQ(page->data[0].status, InstanceStatus::StatusRunning);
    EXPECT_EQ(page->data[1].status, InstanceStatus::StatusError);
    EXPECT_EQ(page->data[1].private_ip, "10.0.0.2");

    // A copy is independent of the list it came from.
    InstanceModel copy = page->data[1];
    // private_ip is an optional string, and changing the copy's text must leave the decoded page
    // as it was.
    copy.private_ip->append("9");
    EXPECT_EQ(page->data[1].private_ip, "10.0.0.2");

    const auto teammates = decode_teammate_list(
        R"([{"id":"7","fid":"u1","project_ids":[]},{"id":"8","fid":"u2","user_name":null,"email":"a@b",
            "organization_role":"admin","project_ids":["p1","p2"],"deactivated_at":"t"}])");
    ASSERT_TRUE(teammates) << teammates.error().message;
    // The first teammate omits user_name and email, and the second gives user_name as null; both
    // read as empty optionals.
    EXPECT_FALSE((*teammates)[0].user_name);
    EXPECT_FALSE((*teammates)[0].email);
    EXPECT_TRUE((*teammates)[0].project_ids.empty());
    EXPECT_EQ((*teammates)[1].email, "a@b");
    EXPECT_EQ((*teammates)[1].project_ids, (std::vector<std::string>{"p1", "p2"}));

    const auto keys = decode_ssh_key_list(
        R"([{"fid":"k","name":"laptop","project":"p","public_key":"ssh-ed25519 AAAA me","created_at":"t","required":true}])");
    ASSERT_TRUE(keys);
    EXPECT_TRUE((*keys)[0].required);
    // A boolean field refuses the string "true", so the whole list fails to decode.
    EXPECT_FALSE(decode_ssh_key_list(
        R"([{"fid":"k","name":"l","project":"p","public_key":"x","created_at":"t","required":"true"}])"));

    // The auction comes in array form, with a negative capacity and a null lowest_allocated_price.
    const auto auctions = decode_auction_list(R"([["a","it","r",-1,"$1",null,true,null]])");
    ASSERT_TRUE(auctions);
    EXPECT_EQ((*auctions)[0].capacity, -1);
    EXPECT_FALSE((*auctions)[0].lowest_allocated_price);
    EXPECT_TRUE((*auctions)[0].adjustable_memory);

    // The members come from the shared support helpers and are wrapped into a one-element list.
    const auto types = decode_instance_type_list("[" + object(testing::instance_type_members()) + "]");
    ASSERT_TRUE(types);
    EXPECT_EQ((*types)[0].num_gpus, 8);
    EXPECT_FALSE((*types)[0].network_type);

    const auto cluster = decode_kubernetes_cluster_model(
        object(with(with(testing::cluster_members(), "kube_host", R"("10.1.1.1")"), "deleted_at", "null")));
    ASSERT_TRUE(cluster);
    EXPECT_EQ(cluster->kube_host, "10.1.1.1");
    EXPECT_FALSE(cluster->deleted_at);
    EXPECT_FALSE(cluster->join_command);
    EXPECT_EQ(cluster->status, KubernetesClusterStatus::Available);
    EXPECT_EQ(cluster->k8s_version, "1.29");

    // Whitespace around an empty list still decodes to an empty project list.
    EXPECT_TRUE(decode_project_list(" [ ] ")->empty());
}

// One hundred thousand nested brackets under a key the bid does not know must be skipped whole,
// and the known members around them must still decode.
TEST(DecodeValues, DeepValueUnderAnUnknownKeyIsSkipped) {
    const std::size_t depth = 100000;
    const std::string deep = std::string(depth, '[') + std::string(depth, ']');
    const auto bid = decode_bid_model(object(with(testing::bid_members(), "extra", deep)));
    ASSERT_TRUE(bid) << bid.error().message;
    EXPECT_EQ(bid->fid, "b1");
    // Left open it fails cleanly, at the end of the body.
    const std::string body = R"({"extra":)" + std::string(depth, '[');
    const auto open = decode_bid_model(body);
    ASSERT_FALSE(open);
    // The error carries the list message, with 1 and body.size() as its position, which is where
    // the input runs out.
    EXPECT_EQ(open.error(), (json::DecodeError{"EOF while parsing a list", 1, body.size()}));
}

// The enums' integer values and variant names are pinned. InstanceStatus uses an upper-case
// STATUS_ wire spelling that differs from its variant name.
TEST(DecodeValues, StatusNumbersAndNames) {
    EXPECT_EQ(static_cast<int>(InstanceStatus::StatusRelocating), 9);
    EXPECT_EQ(variant_name(InstanceStatus::StatusRelocating), "StatusRelocating");
    EXPECT_EQ(to_wire(InstanceStatus::StatusRelocating), "STATUS_RELOCATING");
    EXPECT_EQ(static_cast<int>(BidStatus::Paused), 4);
    EXPECT_EQ(variant_name(BidStatus::Paused), "Paused");
    EXPECT_EQ(variant_name(KubernetesClusterStatus::Terminated), "Terminated");
    // Every wire name reads back as its own variant.
    for (int i = 0; i < 15; ++i) {
        // Casts 0 through 14 into the enum, so each of those values must be a variant for the
        // round trip to hold.
        const auto status = static_cast<InstanceStatus>(i);
        EXPECT_EQ(instance_status_from_wire(to_wire(status)), status);
    }
    // A name that matches no bid status, such as the lower-case "open", gives nullopt rather than
    // a default.
    EXPECT_EQ(bid_status_from_wire("open"), std::nullopt);
    EXPECT_EQ(kubernetes_cluster_status_from_wire("Pending"), KubernetesClusterStatus::Pending);

    // Read on its own, in both forms.
    KubernetesClusterStatus cluster_status{};
    // Spaces around the key, the colon and the braces are allowed in the single-key object form.
    json::Reader object_form(R"( {"Terminated" : null} )");
    // The deserialize functions report success as a bool and write the result into the variable
    // passed by reference.
    EXPECT_TRUE(deserialize_kubernetes_cluster_status(object_form, cluster_status));
    EXPECT_EQ(cluster_status, KubernetesClusterStatus::Terminated);
    InstanceStatus instance_status{};
    json::Reader string_form(R"("STATUS_PAUSED")");
    EXPECT_TRUE(deserialize_instance_status(string_form, instance_status));
    EXPECT_EQ(instance_status, InstanceStatus::StatusPaused);
}

TEST(DecodeValues, HttpValidationErrorShapes) {
    // Each case gives a body and whether it should decode. For decoded bodies it also gives
    // whether detail is present and how many entries detail holds.
    struct Case {
        std::string body;
        bool reads;
        std::size_t details = 0;  // when present
        bool detail_present = false;
    };
    // In array form the single slot is detail, so [null] leaves it absent and [[]] gives an empty
    // list. A loc entry must be a string or an integer that fits in 32 bits, so 1.5, 2.0,
    // 3000000000 and true are refused. A missing type, a repeated detail key, a non-list detail,
    // scalars and arrays of the wrong length also fail.
    const Case cases[] = {
        {R"({"detail":[{"loc":["query","project"],"msg":"Field required","type":"missing"}]})", true, 1, true},
        {R"({"detail":[{"loc":["body",0,-3],"msg":"m","type":"t"}]})", true, 1, true},
        {R"({"message":"x"})", true, 0, false},
        {R"({"detail":null})", true, 0, false},
        {R"({"detail":[]})", true, 0, true},
        {"[null]", true, 0, false},
        {"[[]]", true, 0, true},
        {R"([[[["q"],"m","t"]]])", true, 1, true},
        {R"([["q","m","t"]])", false},
        {"[]", false},
        {R"({"detail":"Not Found"})", false},
        {R"({"detail":[{"loc":[1.5],"msg":"m","type":"t"}]})", false},
        {R"({"detail":[{"loc":[2.0],"msg":"m","type":"t"}]})", false},
        {R"({"detail":[{"loc":[3000000000],"msg":"m","type":"t"}]})", false},
        {R"({"detail":[{"loc":[true],"msg":"m","type":"t"}]})", false},
        {R"({"detail":[{"loc":[],"msg":"m"}]})", false},
        {R"({"detail":[],"detail":null})", false},
        {R"("text")", false},
        {"42", false},
        {"null", false},
        {"[null,null]", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        const auto result = decode_http_validation_error(c.body);
        // Stops the case on a wrong outcome and prints the decoder's message when decoding failed.
        ASSERT_EQ(result.has_value(), c.reads) << (result ? "" : result.error().message);
        if (!result) continue;
        EXPECT_EQ(result->detail.has_value(), c.detail_present);
        if (result->detail) {
            EXPECT_EQ(result->detail->size(), c.details);
        }
    }
    // An array-form error sits inside an object-form body, and its loc mixes a string and an
    // integer.
    const auto read = decode_http_validation_error(R"({"detail":[[["body",0],"m","t"]]})");
    ASSERT_TRUE(read);
    const auto& error = (*read->detail)[0];
    EXPECT_EQ(error.loc[0].value, (std::variant<std::string, std::int32_t>{"body"}));
    EXPECT_EQ(error.loc[1].value, (std::variant<std::string, std::int32_t>{0}));
    EXPECT_EQ(error.msg, "m");
    EXPECT_EQ(error.type, "t");
    // A two-slot ValidationError array has no type, and the message names the count found and the
    // three expected.
    const auto short_form = decode_http_validation_error(R"({"detail":[[[],"m"]]})");
    ASSERT_FALSE(short_form);
    EXPECT_EQ(short_form.error().message, "invalid length 2, expected struct ValidationError with 3 elements");
    const auto empty = decode_http_validation_error("[]");
    EXPECT_EQ(empty.error().message, "invalid length 0, expected struct HttpValidationError with 1 element");
}

}  // namespace
}  // namespace quorvan::models
