// Every decoding failure is one message with a line and a byte column; these
// tables pin the texts and the positions, concern by concern, through the
// real body decoders.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "models_decode_support.hpp"

namespace quorvan::models {
namespace {

using testing::bid_members;
using testing::cluster_members;
using testing::instance_members;
using testing::object;
using testing::with;

// One decoding check: decoder names a body decoder for testing::decode_with, and an empty message
// means the body must decode.
struct Case {
    std::string decoder;
    // Raw JSON text handed to the decoder unchanged.
    std::string body;
    std::string message;  // empty: the body decodes
    std::size_t line = 1;
    // The bytes read on the line up to and including the offending one, 0 when none: in "[01]" the
    // 1 is the third byte, so the column is 3.
    std::size_t column = 0;
};

// decode_with yields the failure as an optional, empty on success; positions are compared only
// when a message is expected.
void check(const Case& c) {
    SCOPED_TRACE(c.decoder + " <- " + c.body);
    const auto outcome = testing::decode_with(c.decoder, c.body);
    if (c.message.empty()) {
        // The streamed text is evaluated only when the expectation fails, that is when outcome
        // holds a failure, so the dereference has a value.
        EXPECT_FALSE(outcome.has_value()) << outcome->message << " at " << outcome->line << ":" << outcome->column;
        return;
    }
    // An ASSERT here returns from check only, so the caller's loop goes on to its next case.
    ASSERT_TRUE(outcome.has_value()) << "decoded, expected " << c.message;
    EXPECT_EQ(outcome->message, c.message);
    EXPECT_EQ(outcome->line, c.line);
    EXPECT_EQ(outcome->column, c.column);
}

TEST(DecodeErrors, SyntaxErrorsIncludeTheOffendingByte) {
    const Case cases[] = {
        {"project_list", "", "EOF while parsing a value", 1, 0},
        {"project_list", "\n\n", "EOF while parsing a value", 3, 0},
        {"project_list", "[", "EOF while parsing a list", 1, 1},
        {"project_list", "[\n  x]", "expected value", 2, 3},
        {"project_list", "[{", "EOF while parsing an object", 1, 2},
        {"project_list", R"([{"fid" "x"}])", "expected `:`", 1, 9},
        {"project_list", R"([{"fid":"a",}])", "trailing comma", 1, 13},
        {"project_list", R"([{"fid":"a" "name"}])", "expected `,` or `}`", 1, 13},
        {"project_list", R"([{1:2}])", "key must be a string", 1, 3},
        {"project_list", R"([{"fid":tru}])", "expected ident", 1, 12},
        {"project_list", R"([{"fid":nul)", "EOF while parsing a value", 1, 11},
        {"project_list", R"([{"fid":"a\qb"}])", "invalid escape", 1, 12},
        {"project_list", R"([{"fid":"\u12"}])", "invalid escape", 1, 15},
        {"project_list", R"([{"fid":"\ud800x"}])", "unexpected end of hex escape", 1, 16},
        {"project_list", R"([{"fid":"\ud800\u0041"}])", "lone leading surrogate in hex escape", 1, 21},
        {"project_list", R"([{"fid":"\udc00"}])", "lone leading surrogate in hex escape", 1, 15},
        {"project_list", R"([{"fid":"a)", "EOF while parsing a string", 1, 10},
        {"project_list", "[{\"fid\":\"a\x01\"}]", "control character (\\u0000-\\u001F) found while parsing a string", 1,
         11},
        {"project_list", "[{\"fid\":\"a\xff\"}]", "invalid unicode code point", 1, 12},
        {"project_list", "[01]", "invalid number", 1, 3},
        {"project_list", "[-x]", "invalid number", 1, 3},
        {"project_list", "[1.]", "invalid number", 1, 4},
        {"project_list", "[1e]", "invalid number", 1, 4},
        {"project_list", "[1e400]", "number out of range", 1, 6},
        {"project_list", "[1,]", "invalid type: integer `1`, expected struct ProjectModel", 1, 2},
        {"project_list", "[] x", "trailing characters", 1, 4},
        {"project_list", "[] []", "trailing characters", 1, 4},
        {"project_list", " \t\r\n [ ] \n\t ", "", 1, 0},
        {"project_list", "[,]", "expected value", 1, 2},
        {"project_list", "[{}{}]", "missing field `fid`", 1, 3},
    };
    // Each case runs through check, so a case with an empty message, such as whitespace around [
    // ], must decode.
    for (const auto& c : cases) check(c);
}

// For a scalar value the column is its last byte. In ["é"] the bytes are [, the opening quote, two
// bytes of é and the closing quote, giving column 5; 12.5 in [{"fid":12.5}] ends at byte 12.
TEST(DecodeErrors, ValueErrorsPointPastWhatWasConsumed) {
    const Case cases[] = {
        // The closing brace of the object that lacks the field.
        {"bid_model", R"({"fid":"b1"})", "missing field `name`", 1, 12},
        {"bid_model", "{\"fid\":\"b1\"\n  }", "missing field `name`", 2, 3},
        // Just past the repeated key, before its value is read.
        {"project_list", R"([{"fid":"a","fid":"b"}])", "duplicate field `fid`", 1, 17},
        {"project_list", R"([{"fid":"a","fid"  :  1x}])", "duplicate field `fid`", 1, 19},
        // Past the closing bracket of a positional form that is too short.
        {"project_list", R"([["a","b"]])", "invalid length 2, expected struct ProjectModel with 3 elements", 1, 10},
        // The first byte of the element that is one too many.
        {"project_list", R"([["a","b","c", "d"]])", "trailing characters", 1, 16},
        {"project_list", R"([["a","b","c",]])", "trailing comma", 1, 15},
        // Past the value of the wrong kind; before an array or object.
        {"project_list", R"([{"fid":12.5}])", "invalid type: floating point `12.5`, expected a string", 1, 12},
        {"project_list", R"([{"fid":[1]}])", "invalid type: sequence, expected a string", 1, 8},
        {"project_list", R"({"fid":"a"})", "invalid type: map, expected a sequence", 1, 0},
        {"bid_model", "null", "invalid type: null, expected struct BidModel", 1, 4},
        {"bid_model", R"("b1")", R"(invalid type: string "b1", expected struct BidModel)", 1, 4},
        // Columns count bytes: é is two.
        {"project_list", "[\"\xc3\xa9\"]", "invalid type: string \"\xc3\xa9\", expected struct ProjectModel", 1, 5},
        {"project_list", "[{\"fid\":\"x\\\"\xc3\xa9\",\"name\":\"n\",\"created_at\":\"t\"}, 1]",
         "invalid type: integer `1`, expected struct ProjectModel", 1, 47},
        {"project_list", R"(["q\"\\\n\u0001"])", R"(invalid type: string "q\"\\\n\u{1}", expected struct ProjectModel)",
         1, 16},
    };
    for (const auto& c : cases) check(c);
}

// Bodies are built from member lists. object joins them as "key":value, with each value pasted as
// raw text. with replaces a member's value, appends a new key, or drops the member when the value
// is empty. Pasting raw text is what lets a value such as "a","fid":"b" bring in a second key.
TEST(DecodeErrors, ObjectForm) {
    // Complete bid and instance member lists, each decoding as given; the cases change one or two
    // members through with.
    const auto bid = bid_members();
    const auto instance = instance_members();
    const Case cases[] = {
        {"bid_model", object(bid), ""},
        // Unknown keys are skipped whatever they hold; keys may come in any order.
        {"bid_model", object(with(bid, "extra", R"({"a":[1,{"b":[[],{}]}],"c":"\u00e9"})")), ""},
        {"bid_model", object(with(with(bid, "zzz", "1"), "zzz2", R"([null,true,-1.5e3])")), ""},
        {"bid_model", R"({"status":"Open","x":1,"x":2,)" + object(with(bid, "status", "")).substr(1), ""},
        // Absent optional fields and null optional fields are empty; null in a required text is not.
        {"bid_model", object(with(bid, "region", "null")), ""},
        {"bid_model", object(with(bid, "name", "null")), "invalid type: null, expected a string", 1, 23},
        // The first absent required field in declared order is named.
        {"bid_model", object(with(with(bid, "created_at", ""), "created_by", "")), "missing field `created_by`"},
        {"get_instances_response",
         R"({"data":[)" + object(with(with(with(instance, "created_by", ""), "instance_type", ""), "status", "")) +
             "]}",
         "missing field `created_by`"},
        {"bid_model", object(with(bid, "launch_specification", "")), "missing field `launch_specification`"},
        {"bid_model", object(with(bid, "launch_specification", R"({"volumes":[]})")), "missing field `ssh_keys`"},
        // Duplicates fail for optional fields too, even after null.
        {"get_instances_response", R"({"data":[{"region":null,"x":0,"region":"r",)" + object(instance).substr(1) + "]}",
         "duplicate field `region`"},
        {"bid_model", object(with(bid, "fid", R"("a","fid":"b")")), "duplicate field `fid`"},
        // Keys match byte for byte after escapes are resolved.
        {"bid_model", object(with(with(bid, "fid", ""), "f\\u0069d", R"("b1")")), ""},
        {"bid_model", object(with(with(bid, "fid", ""), "FID", R"("b1")")), "missing field `fid`"},
        // Pages: only `data` is required.
        {"get_bids_response", R"({"data":[]})", ""},
        {"get_bids_response", R"({"next_cursor":"c2"})", "missing field `data`", 1, 20},
        {"get_bids_response", R"({"data":[],"next_cursor":null})", ""},
    };
    // A failure with column 0 has no pinned position in this table, so only its message is
    // compared; successes and pinned failures go through check.
    for (const auto& c : cases) {
        if (!c.message.empty() && c.column == 0) {
            // Position checked elsewhere; here only the message.
            SCOPED_TRACE(c.body);
            // Calls decode_with directly so that the unset column 0 is not compared.
            const auto outcome = testing::decode_with(c.decoder, c.body);
            ASSERT_TRUE(outcome.has_value());
            EXPECT_EQ(outcome->message, c.message);
        } else {
            check(c);
        }
    }
}

// The positional form is an array of every field in declared order, optional ones included as
// null. A short array fails at its closing bracket with the count it had: bid12 drops the trailing
// status, so the error column is its full size, and "[[]]" as a bids page fails at 4.
TEST(DecodeErrors, PositionalForm) {
    // Launch specification in positional form: six elements, the first two lists and the rest
    // null.
    const std::string launch = R"([[],["k"],null,null,null,null])";
    // Thirteen elements ending in the status; bid12 below is the same without it.
    const std::string bid13 = R"(["b","n","p","u","t",null,"$1",1,"it",null,[],)" + launch + R"(,"Open"])";
    const std::string bid12 = R"(["b","n","p","u","t",null,"$1",1,"it",null,[],)" + launch + "]";
    // get_instances_response takes both shapes: an object whose data holds positional instances,
    // or a positional page of data then next_cursor.
    const Case cases[] = {
        {"bid_model", bid13, ""},
        {"bid_model", bid12, "invalid length 12, expected struct BidModel with 13 elements", 1, bid12.size()},
        {"get_instances_response",
         R"({"data":[["i","n","p","t","u","it",null,null,"r",null,"10.0.0.1","STATUS_NEW"]]})", ""},
        {"get_instances_response", R"([[["i","n","p","t","u","it",null,null,"r",null,"10.0.0.1","STATUS_NEW"]], "c"])",
         ""},
        {"get_bids_response", "[[],null]", ""},
        {"get_bids_response", "[[]]", "invalid length 1, expected struct GetBidsResponse with 2 elements", 1, 4},
        {"get_bids_response", "[]", "invalid length 0, expected struct GetBidsResponse with 2 elements", 1, 2},
        {"bid_model", R"(["b","n","p","u","t",null,"$1",1,"it",null,[],[[],[]],"Open"])",
         "invalid length 2, expected struct LaunchSpecificationModel with 6 elements", 1, 53},
        // Optional elements must be present even when null.
        {"project_list", R"([["a","b"]])", "invalid length 2, expected struct ProjectModel with 3 elements", 1, 10},
        {"teammate_list", R"([["7","u1",null,null,null,[]]])",
         "invalid length 6, expected struct TeammateResponse with 7 elements", 1, 29},
        {"teammate_list", R"([["7","u1",null,null,null,[],null]])", ""},
        {"auction_list", R"([["a","it","r",1,"$1",null,true]])",
         "invalid length 7, expected struct AuctionModel with 8 elements", 1, 32},
        {"auction_list", R"([["a","it","r",1,"$1",null,true,null]])", ""},
        {"kubernetes_cluster_list", R"([["c","p","n","r","t",null,[],[],null,"Pending",null]])",
         "invalid length 11, expected struct KubernetesClusterModel with 12 elements", 1, 53},
    };
    // Every failure row here pins its column, so check compares positions for all of them.
    for (const auto& c : cases) check(c);
}

// An i32 field takes integers from -2147483648 to 2147483647 and nothing else. An integral float
// such as 8.0 or 1e2 is still a float, and an integer outside that range is an invalid value. One
// beyond the 64-bit integer range has already become a float, e.g. 18446744073709551616 reads as
// 1.8446744073709552e19. "-0" is an integer and passes, while "-0.0" is a float and fails.
TEST(DecodeErrors, Integers) {
    const auto type = testing::instance_type_members();
    // A one-element instance type list whose num_gpus carries the given raw text.
    auto num_gpus = [&](const std::string& v) { return "[" + object(with(type, "num_gpus", v)) + "]"; };
    // Messages show the number in its parsed form, so 2.0e0 is reported as 2.0 and 1e2 as 100.0,
    // while 0.00001 and 1e-7 appear as written.
    const Case cases[] = {
        {"instance_type_list", num_gpus("8"), ""},
        {"instance_type_list", num_gpus("-2147483648"), ""},
        {"instance_type_list", num_gpus("2147483647"), ""},
        {"instance_type_list", num_gpus("8.0"), "invalid type: floating point `8.0`, expected i32"},
        {"instance_type_list", num_gpus("2.0e0"), "invalid type: floating point `2.0`, expected i32"},
        {"instance_type_list", num_gpus("1e2"), "invalid type: floating point `100.0`, expected i32"},
        {"instance_type_list", num_gpus("2147483648"), "invalid value: integer `2147483648`, expected i32"},
        {"instance_type_list", num_gpus("-2147483649"), "invalid value: integer `-2147483649`, expected i32"},
        {"instance_type_list", num_gpus("18446744073709551615"),
         "invalid value: integer `18446744073709551615`, expected i32"},
        {"instance_type_list", num_gpus("-9223372036854775808"),
         "invalid value: integer `-9223372036854775808`, expected i32"},
        {"instance_type_list", num_gpus("18446744073709551616"),
         "invalid type: floating point `1.8446744073709552e19`, expected i32"},
        {"instance_type_list", num_gpus("-9223372036854775809"),
         "invalid type: floating point `-9.223372036854776e18`, expected i32"},
        {"instance_type_list", num_gpus("-0"), ""},
        {"instance_type_list", num_gpus("-0.0"), "invalid type: floating point `-0.0`, expected i32"},
        {"instance_type_list", num_gpus("0.00001"), "invalid type: floating point `0.00001`, expected i32"},
        {"instance_type_list", num_gpus("1e-7"), "invalid type: floating point `1e-7`, expected i32"},
        {"instance_type_list", num_gpus("\"8\""), R"(invalid type: string "8", expected i32)"},
        {"instance_type_list", num_gpus("true"), "invalid type: boolean `true`, expected i32"},
        {"instance_type_list", num_gpus("null"), "invalid type: null, expected i32"},
        {"bid_model", object(with(bid_members(), "instance_quantity", "-1")), ""},
        {"bid_model", object(with(bid_members(), "limit_price", "12.5")),
         "invalid type: floating point `12.5`, expected a string"},
        {"bid_model",
         object(with(bid_members(), "launch_specification", R"({"volumes":[],"ssh_keys":[],"memory_gb":1.5})")),
         "invalid type: floating point `1.5`, expected i32"},
    };
    // Messages only; the single position this test pins is checked after the loop.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        const auto outcome = testing::decode_with(c.decoder, c.body);
        if (c.message.empty()) {
            EXPECT_FALSE(outcome.has_value()) << outcome->message;
        } else {
            ASSERT_TRUE(outcome.has_value());
            EXPECT_EQ(outcome->message, c.message);
        }
    }
    // The position is just past the number.
    check({"instance_type_list", R"([{"num_gpus":2147483648}])", "invalid value: integer `2147483648`, expected i32", 1,
           23});
}

// A status takes a text naming a variant with exact case, or an object with exactly one variant
// key whose value is null. null, numbers, arrays, an empty object or two keys give only "expected
// value", and a non-null value gives "expected unit". An unknown name is quoted as read, followed
// by every variant of that enum.
TEST(DecodeErrors, StatusEnums) {
    const auto cluster = cluster_members();
    // The cluster object with its status replaced by the given raw text.
    auto status = [&](const std::string& v) { return object(with(cluster, "status", v)); };
    // The cluster status's variants, in the order its messages list them.
    const std::string cluster_variants = "expected one of `Pending`, `Available`, `Terminated`";
    // Whitespace inside the object form is allowed; lowercase names fail in both forms.
    const Case cases[] = {
        {"kubernetes_cluster_model", status(R"("Pending")"), ""},
        {"kubernetes_cluster_model", status(R"({"Terminated":null})"), ""},
        {"kubernetes_cluster_model", status(R"( { "Terminated" : null } )"), ""},
        {"kubernetes_cluster_model", status(R"("available")"), "unknown variant `available`, " + cluster_variants},
        {"kubernetes_cluster_model", status(R"({"pending":null})"), "unknown variant `pending`, " + cluster_variants},
        {"kubernetes_cluster_model", status("null"), "expected value"},
        {"kubernetes_cluster_model", status("5"), "expected value"},
        {"kubernetes_cluster_model", status("[]"), "expected value"},
        {"kubernetes_cluster_model", status("{}"), "expected value"},
        {"kubernetes_cluster_model", status(R"({"Pending":1})"), "invalid type: integer `1`, expected unit"},
        {"kubernetes_cluster_model", status(R"({1:null})"), "invalid type: integer `1`, expected variant identifier"},
        {"kubernetes_cluster_model", status(R"({"Pending":null,"Available":null})"), "expected value"},
        {"bid_model", object(with(bid_members(), "status", R"("open")")),
         "unknown variant `open`, expected one of `Open`, `Allocated`, `Preempting`, `Terminated`, `Paused`"},
        {"get_instances_response",
         R"({"data":[)" + object(with(instance_members(), "status", R"("STATUS_RUNNNG")")) + "]}",
         "unknown variant `STATUS_RUNNNG`, expected one of `STATUS_NEW`, `STATUS_CONFIRMED`, `STATUS_SCHEDULED`, "
         "`STATUS_INITIALIZING`, `STATUS_STARTING`, `STATUS_RUNNING`, `STATUS_STOPPING`, `STATUS_STOPPED`, "
         "`STATUS_TERMINATED`, `STATUS_RELOCATING`, `STATUS_PREEMPTING`, `STATUS_PREEMPTED`, `STATUS_REPLACED`, "
         "`STATUS_PAUSED`, `STATUS_ERROR`"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        const auto outcome = testing::decode_with(c.decoder, c.body);
        if (c.message.empty()) {
            EXPECT_FALSE(outcome.has_value()) << outcome->message;
        } else {
            ASSERT_TRUE(outcome.has_value());
            EXPECT_EQ(outcome->message, c.message);
        }
    }
    // Positions: past the name as read; at the offending byte for a
    // non-status value.
    check({"kubernetes_cluster_model", R"({"status":"nope"})", "unknown variant `nope`, " + cluster_variants, 1, 16});
    // {"status":{"nope":null}} reaches column 17, the closing quote of the variant name, one byte
    // further than the text form's 16 because of the opening brace.
    check({"kubernetes_cluster_model", R"({"status":{"nope":null}})", "unknown variant `nope`, " + cluster_variants, 1,
           17});
    // Here the column is 11, the n of null itself, as for a syntax failure at the offending byte.
    check({"kubernetes_cluster_model", R"({"status":null})", "expected value", 1, 11});
}

// Every model's fields, as its descriptor declares them: each required key,
// when it and every later key are absent, is the one the message names; each
// optional key may be left out. A field out of order or with the wrong
// presence in a descriptor fails here.
TEST(DecodeErrors, RequiredFieldsInDeclaredOrder) {
    using testing::Members;
    struct Model {
        // A decoder name understood by testing::decode_with.
        std::string decoder;
        // Wraps the model's object into a full body, so a nested model is checked inside its
        // container.
        std::function<std::string(const std::string&)> body;  // the object in its place
        Members members;                                      // every field, in declared order
        // The keys whose absence must fail; their order here does not matter.
        std::vector<std::string> required;
    };
    // Wrappers: alone is the body itself, listed a one-element list, paged a page's data list, and
    // in_bid the launch specification of an otherwise complete bid.
    const auto alone = [](const std::string& o) { return o; };
    const auto listed = [](const std::string& o) { return "[" + o + "]"; };
    const auto paged = [](const std::string& o) { return R"({"data":[)" + o + "]}"; };
    const auto in_bid = [](const std::string& o) { return object(with(bid_members(), "launch_specification", o)); };
    // Each members list is the full field set, with a valid value for each. required names the
    // fields whose absence must fail, e.g. only id, fid and project_ids for a teammate.
    const Model models[] = {
        {"bid_model",
         alone,
         {{"fid", R"("b")"},
          {"name", R"("n")"},
          {"project", R"("p")"},
          {"created_by", R"("u")"},
          {"created_at", R"("t")"},
          {"deactivated_at", R"("t")"},
          {"limit_price", R"("$1")"},
          {"instance_quantity", "1"},
          {"instance_type", R"("it")"},
          {"region", R"("r")"},
          {"instances", "[]"},
          {"launch_specification", R"({"volumes":[],"ssh_keys":[]})"},
          {"status", R"("Open")"}},
         {"fid", "name", "project", "created_by", "created_at", "limit_price", "instance_quantity", "instance_type",
          "instances", "launch_specification", "status"}},
        {"bid_model",
         in_bid,
         {{"volumes", "[]"},
          {"ssh_keys", "[]"},
          {"startup_script", R"("s")"},
          {"kubernetes_cluster", R"("c")"},
          {"image_version", R"("v")"},
          {"memory_gb", "1"}},
         {"volumes", "ssh_keys"}},
        {"get_bids_response", alone, {{"data", "[]"}, {"next_cursor", R"("c")"}}, {"data"}},
        {"get_instances_response", alone, {{"data", "[]"}, {"next_cursor", R"("c")"}}, {"data"}},
        {"get_instances_response",
         paged,
         {{"fid", R"("i")"},
          {"name", R"("n")"},
          {"project", R"("p")"},
          {"created_at", R"("t")"},
          {"created_by", R"("u")"},
          {"instance_type", R"("it")"},
          {"region", R"("r")"},
          {"bid", R"("b")"},
          {"reservation", R"("r")"},
          {"ssh_destination", R"("h")"},
          {"private_ip", R"("ip")"},
          {"status", R"("STATUS_NEW")"}},
         {"fid", "name", "project", "created_at", "created_by", "instance_type", "status"}},
        {"instance_type_list",
         listed,
         {{"fid", R"("f")"},
          {"name", R"("n")"},
          {"num_cpus", "1"},
          {"cpu_type", R"("c")"},
          {"ram_gb", "1"},
          {"num_gpus", "1"},
          {"gpu_type", R"("g")"},
          {"gpu_memory_gb", "1"},
          {"gpu_socket", R"("s")"},
          {"local_storage_gb", "1"},
          {"network_type", R"("n")"},
          {"ib_count", "1"},
          {"bridge_count", "1"}},
         {"fid", "name", "num_cpus", "cpu_type", "ram_gb", "num_gpus", "gpu_type", "gpu_memory_gb", "gpu_socket",
          "local_storage_gb", "ib_count", "bridge_count"}},
        {"auction_list",
         listed,
         {{"fid", R"("a")"},
          {"instance_type", R"("it")"},
          {"region", R"("r")"},
          {"capacity", "1"},
          {"last_instance_price", R"("$1")"},
          {"lowest_allocated_price", R"("$1")"},
          {"adjustable_memory", "true"},
          {"default_image_version", R"("v")"}},
         {"fid", "instance_type", "region", "capacity", "last_instance_price", "adjustable_memory"}},
        {"project_list",
         listed,
         {{"fid", R"("p")"}, {"name", R"("n")"}, {"created_at", R"("t")"}},
         {"fid", "name", "created_at"}},
        {"ssh_key_list",
         listed,
         {{"fid", R"("k")"},
          {"name", R"("n")"},
          {"project", R"("p")"},
          {"public_key", R"("ssh-ed25519 A")"},
          {"created_at", R"("t")"},
          {"required", "false"}},
         {"fid", "name", "project", "public_key", "created_at", "required"}},
        {"teammate_list",
         listed,
         {{"id", R"("1")"},
          {"fid", R"("u")"},
          {"user_name", R"("n")"},
          {"email", R"("e")"},
          {"organization_role", R"("o")"},
          {"project_ids", "[]"},
          {"deactivated_at", R"("t")"}},
         {"id", "fid", "project_ids"}},
        {"kubernetes_cluster_model",
         alone,
         {{"fid", R"("c")"},
          {"project", R"("p")"},
          {"name", R"("n")"},
          {"region", R"("r")"},
          {"created_at", R"("t")"},
          {"kube_host", R"("h")"},
          {"ssh_keys", "[]"},
          {"instances", "[]"},
          {"join_command", R"("j")"},
          {"status", R"("Pending")"},
          {"deleted_at", R"("t")"},
          {"k8s_version", R"("1.29")"}},
         {"fid", "project", "name", "region", "created_at", "ssh_keys", "instances", "status", "k8s_version"}},
    };
    for (const auto& model : models) {
        // Names the decoder and the first member, which tells apart the two bid_model and the two
        // get_instances_response entries.
        SCOPED_TRACE(model.decoder + " " + model.members.front().first);
        // Whole, and in reverse order: keys are found wherever they stand.
        EXPECT_FALSE(testing::decode_with(model.decoder, model.body(object(model.members))));
        const Members reversed(model.members.rbegin(), model.members.rend());
        EXPECT_FALSE(testing::decode_with(model.decoder, model.body(object(reversed))));
        // For each index i, three bodies are tried: the fields before i only, every field but the
        // one at i, and every field with the one at i repeated at the end.
        for (std::size_t i = 0; i < model.members.size(); ++i) {
            const std::string& key = model.members[i].first;
            const bool required = std::find(model.required.begin(), model.required.end(), key) != model.required.end();
            // Without this key and every later one.
            const Members head(model.members.begin(), model.members.begin() + static_cast<std::ptrdiff_t>(i));
            const auto without_tail = testing::decode_with(model.decoder, model.body(object(head)));
            // The search starts at i itself, so when the key at i is required it is the one
            // expected. Worked: in bid_model, index 5 is deactivated_at, which is optional. The
            // head stops at created_at, and the first later required key is limit_price, so the
            // message must name limit_price.
            const auto first_later_required = std::find_if(
                model.members.begin() + static_cast<std::ptrdiff_t>(i), model.members.end(), [&](const auto& m) {
                    return std::find(model.required.begin(), model.required.end(), m.first) != model.required.end();
                });
            if (first_later_required == model.members.end()) {
                // No required key from i on, as for the teammate's deactivated_at in last place,
                // so the head alone must decode.
                EXPECT_FALSE(without_tail) << key;
            } else {
                // The message names the first required field in members order, whatever the object
                // holds, which is how a descriptor out of order is caught.
                ASSERT_TRUE(without_tail) << key;
                EXPECT_EQ(without_tail->message, "missing field `" + first_later_required->first + "`");
            }
            // Without this key alone; then with it given twice.
            const auto without = testing::decode_with(model.decoder, model.body(object(with(model.members, key, ""))));
            // A required field left out alone must be reported by name, even though every later
            // field is present.
            if (required) {
                ASSERT_TRUE(without) << key;
                EXPECT_EQ(without->message, "missing field `" + key + "`");
            } else {
                // An optional field may be absent while every other field is given.
                EXPECT_FALSE(without) << key;
            }
            // The copy is appended after all members, so the duplicate comes last and must be
            // named even for optional fields.
            Members twice = model.members;
            twice.push_back(model.members[i]);
            const auto repeated = testing::decode_with(model.decoder, model.body(object(twice)));
            ASSERT_TRUE(repeated) << key;
            EXPECT_EQ(repeated->message, "duplicate field `" + key + "`");
        }
    }
}

// A list field rejects null and any element of the wrong kind. A list of models fails as a whole
// on its first bad element, here a status Gone in the middle of three clusters.
TEST(DecodeErrors, Lists) {
    // Complete cluster and teammate member lists, used as bases that the cases change through
    // with.
    const auto cluster = cluster_members();
    const auto teammate = testing::teammate_members();
    const Case cases[] = {
        {"kubernetes_cluster_list", "[" + object(with(with(cluster, "ssh_keys", "[]"), "instances", "[]")) + "]", ""},
        {"kubernetes_cluster_list", "[" + object(with(cluster, "ssh_keys", "null")) + "]",
         "invalid type: null, expected a sequence"},
        {"teammate_list", "[" + object(with(teammate, "project_ids", R"(["p1",2])")) + "]",
         "invalid type: integer `2`, expected a string"},
        {"teammate_list", "[" + object(with(teammate, "project_ids", R"(["p1",])")) + "]", "trailing comma"},
        {"teammate_list", "[" + object(with(teammate, "project_ids", R"(["p1" "p2"])")) + "]", "expected `,` or `]`"},
        {"teammate_list", "[" + object(with(teammate, "project_ids", "")) + "]", "missing field `project_ids`"},
        {"bid_model", R"({"data":[]})", "missing field `fid`"},
        {"get_bids_response", R"({"data":{}})", "invalid type: map, expected a sequence"},
        // One bad element fails the whole list.
        {"kubernetes_cluster_list",
         "[" + object(cluster) + "," + object(with(cluster, "status", R"("Gone")")) + "," + object(cluster) + "]",
         "unknown variant `Gone`, expected one of `Pending`, `Available`, `Terminated`"},
    };
    // Messages only; positions are left to the tables above.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        const auto outcome = testing::decode_with(c.decoder, c.body);
        if (c.message.empty()) {
            EXPECT_FALSE(outcome.has_value()) << outcome->message;
        } else {
            ASSERT_TRUE(outcome.has_value());
            EXPECT_EQ(outcome->message, c.message);
        }
    }
}

}  // namespace
}  // namespace quorvan::models
