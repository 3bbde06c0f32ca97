// Error bodies read as each endpoint's error enum, checked through their
// debug texts.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "models/endpoint_errors.hpp"

namespace quorvan::models {
namespace {

using WithStatus422 =
    std::tuple<GetSshKeysV2SshKeysGetError, GetInstancesV2InstancesGetError, GetBidsV2SpotBidsGetError,
               CreateBidV2SpotBidsPostError, GetBidV2SpotBidsBidFidGetError, CancelBidV2SpotBidsBidFidDeleteError,
               GetKubernetesClustersV2KubernetesClustersGetError,
               GetKubernetesClusterV2KubernetesClustersClusterFidGetError>;
using WithoutStatus422 = std::tuple<GetProjectsV2ProjectsGetError, GetMyTeammatesV2MeTeammatesGetError,
                                    GetInstanceTypesV2InstanceTypesGetError, GetAuctionsV2SpotAvailabilityGetError>;

// Primary template: false for any Group that is not a std::tuple, so only the tuple specialization
// below can answer true.
template <class E, class Group>
constexpr bool in_group = false;
// Folds std::is_same over the tuple's members with ||: in_group<GetBidsV2SpotBidsGetError,
// WithStatus422> is true, and the same enum against WithoutStatus422 is false.
template <class E, class... Members>
constexpr bool in_group<E, std::tuple<Members...>> = (std::is_same_v<E, Members> || ...);

// The groups say by hand which endpoints can answer 422, so the tables
// below check the flags of the models' list against them. An enum added to
// that list must stand in one group, or no table reads it.
TEST(EndpointError, EveryEnumStandsInAGroup) {
    // for_each_endpoint_error calls the lambda once per enum, with a value whose nested type names
    // that enum; a failure prints the enum's name.
    for_each_endpoint_error([](auto error) {
        using E = typename decltype(error)::type;
        EXPECT_TRUE((in_group<E, WithStatus422> || in_group<E, WithoutStatus422>)) << E::name;
    });
}

// Two layers of absence: nullopt when the body does not decode as E, otherwise the entity's debug
// text, so a table can expect "nothing decoded" apart from any text.
template <class E>
std::optional<std::string> render(const std::string& body) {
    const auto entity = decode_endpoint_error<E>(body);
    if (!entity) return std::nullopt;
    return debug_format_endpoint_error(*entity);
}

// The rendering of `body` by every enum of the group.
template <class Group>
std::vector<std::optional<std::string>> render_group(const std::string& body) {
    // std::apply unpacks a default-built Group tuple. Each member value serves only for its type,
    // and the pack expansion gives one rendering per enum in tuple order.
    return std::apply([&](auto... e) { return std::vector<std::optional<std::string>>{render<decltype(e)>(body)...}; },
                      Group{});
}

// One body with the rendering expected from every enum of each group; nullopt expects the body not
// to decode at all.
struct Case {
    std::string body;
    std::optional<std::string> with_422;     // the enums with Status422
    std::optional<std::string> without_422;  // the enums without
};

// Every enum of a group must give the same result, so one expected string stands for the whole
// group.
void check(const std::vector<Case>& cases) {
    for (const auto& c : cases) {
        for (const auto& got : render_group<WithStatus422>(c.body)) EXPECT_EQ(got, c.with_422) << c.body;
        for (const auto& got : render_group<WithoutStatus422>(c.body)) EXPECT_EQ(got, c.without_422) << c.body;
    }
}

// Where the enum has Status422, the body is read as a validation body. detail keeps only loc, msg
// and type, and a location step that is a text or an integer shows as String or Integer. An object
// without detail, or with detail null, gives detail None. A top-level array reads positionally, so
// [null] gives None and [[]] gives Some([]). Without Status422 the same JSON shows as an unknown
// value: every key is kept, numbers show as Number, and object keys come out in sorted order, as
// "extra" before "loc" shows.
TEST(EndpointError, ValidationBodiesReadAsStatus422OnlyWhereTheEnumHasIt) {
    check({
        {R"({"detail":[{"loc":["query","project"],"msg":"Field required","type":"missing"}]})",
         R"(Status422(HttpValidationError { detail: Some([ValidationError { loc: [String("query"), String("project")], msg: "Field required", type: "missing" }]) }))",
         R"(UnknownValue(Object {"detail": Array [Object {"loc": Array [String("query"), String("project")], "msg": String("Field required"), "type": String("missing")}]}))"},
        {R"({"detail":[{"loc":["body",0],"msg":"m","type":"t"}]})",
         R"(Status422(HttpValidationError { detail: Some([ValidationError { loc: [String("body"), Integer(0)], msg: "m", type: "t" }]) }))",
         R"(UnknownValue(Object {"detail": Array [Object {"loc": Array [String("body"), Number(0)], "msg": String("m"), "type": String("t")}]}))"},
        {R"({"detail":[{"loc":[-3, 2147483647],"msg":"m","type":"t","extra":{"x":[1]}}]})",
         R"(Status422(HttpValidationError { detail: Some([ValidationError { loc: [Integer(-3), Integer(2147483647)], msg: "m", type: "t" }]) }))",
         R"(UnknownValue(Object {"detail": Array [Object {"extra": Object {"x": Array [Number(1)]}, "loc": Array [Number(-3), Number(2147483647)], "msg": String("m"), "type": String("t")}]}))"},
        {R"({"detail":[[["a"],"m","t"]]})",
         R"(Status422(HttpValidationError { detail: Some([ValidationError { loc: [String("a")], msg: "m", type: "t" }]) }))",
         R"(UnknownValue(Object {"detail": Array [Array [Array [String("a")], String("m"), String("t")]]}))"},
        {R"({"message":"x"})", "Status422(HttpValidationError { detail: None })",
         R"(UnknownValue(Object {"message": String("x")}))"},
        {R"({"Detail":"x"})", "Status422(HttpValidationError { detail: None })",
         R"(UnknownValue(Object {"Detail": String("x")}))"},
        {R"({"detail":null})", "Status422(HttpValidationError { detail: None })",
         R"(UnknownValue(Object {"detail": Null}))"},
        {R"({"detail":[]})", "Status422(HttpValidationError { detail: Some([]) })",
         R"(UnknownValue(Object {"detail": Array []}))"},
        {"{}", "Status422(HttpValidationError { detail: None })", "UnknownValue(Object {})"},
        {"[null]", "Status422(HttpValidationError { detail: None })", "UnknownValue(Array [Null])"},
        {"[[]]", "Status422(HttpValidationError { detail: Some([]) })", "UnknownValue(Array [Array []])"},
    });
}

// Bodies that fail the validation shape read as unknown values for every enum; in this table only
// objects without detail still split the two groups.
TEST(EndpointError, OtherJsonBodiesReadByShape) {
    // Builds a Case whose two groups expect the same text.
    const auto both = [](std::string body, std::string expected) { return Case{body, expected, expected}; };
    // Numbers keep their JSON form as far as it fits. An integer up to 18446744073709551615 or
    // down to -9223372036854775808 stays an integer, and one past either end becomes a float such
    // as 1.8446744073709552e19. An exponent makes a float (1e2 gives 100.0). -0 is the integer 0,
    // while -0.0 keeps its sign.
    check({
        both(R"({"detail":"Not Found"})", R"(UnknownValue(Object {"detail": String("Not Found")}))"),
        both("[]", "UnknownValue(Array [])"),
        both("[null,null]", "UnknownValue(Array [Null, Null])"),
        // A location step must be a text or a 32-bit integer.
        both(
            R"({"detail":[{"loc":[1.5],"msg":"m","type":"t"}]})",
            R"(UnknownValue(Object {"detail": Array [Object {"loc": Array [Number(1.5)], "msg": String("m"), "type": String("t")}]}))"),
        both(
            R"({"detail":[{"loc":[2.0],"msg":"m","type":"t"}]})",
            R"(UnknownValue(Object {"detail": Array [Object {"loc": Array [Number(2.0)], "msg": String("m"), "type": String("t")}]}))"),
        both(
            R"({"detail":[{"loc":[3000000000],"msg":"m","type":"t"}]})",
            R"(UnknownValue(Object {"detail": Array [Object {"loc": Array [Number(3000000000)], "msg": String("m"), "type": String("t")}]}))"),
        both(R"({"detail":[{"loc":[],"msg":"m"}]})",
             R"(UnknownValue(Object {"detail": Array [Object {"loc": Array [], "msg": String("m")}]}))"),
        both(R"({"detail":[{"loc":[],"msg":null,"type":"t"}]})",
             R"(UnknownValue(Object {"detail": Array [Object {"loc": Array [], "msg": Null, "type": String("t")}]}))"),
        // A repeated detail fails the validation body; the later value wins.
        both(R"({"detail":[],"detail":null})", R"(UnknownValue(Object {"detail": Null}))"),
        // Objects without `detail` are validation bodies where the enum has them.
        {R"({"b":1,"a":[true,null],"b":false})", "Status422(HttpValidationError { detail: None })",
         R"(UnknownValue(Object {"a": Array [Bool(true), Null], "b": Bool(false)}))"},
        both(R"("text")", R"(UnknownValue(String("text")))"),
        both(R"("a\"b\\c")", R"(UnknownValue(String("a\"b\\c")))"),
        both("42", "UnknownValue(Number(42))"),
        both("1e2", "UnknownValue(Number(100.0))"),
        both("-7", "UnknownValue(Number(-7))"),
        both("-0", "UnknownValue(Number(0))"),
        both("-0.0", "UnknownValue(Number(-0.0))"),
        both("18446744073709551615", "UnknownValue(Number(18446744073709551615))"),
        both("18446744073709551616", "UnknownValue(Number(1.8446744073709552e19))"),
        both("-9223372036854775808", "UnknownValue(Number(-9223372036854775808))"),
        both("-9223372036854775809", "UnknownValue(Number(-9.223372036854776e18))"),
        both("0.1", "UnknownValue(Number(0.1))"),
        both("true", "UnknownValue(Bool(true))"),
        both(" null \n", "UnknownValue(Null)"),
        {R"({"z":{},"\u00e9":"\u001b","A":"\t"})", "Status422(HttpValidationError { detail: None })",
         R"(UnknownValue(Object {"A": String("\t"), "z": Object {}, "é": String("\u{1b}")}))"},
    });
}

// A body must be exactly one JSON value, with only whitespace around it. Empty text, HTML,
// trailing commas, leading zeros, a second value or an invalid UTF-8 byte each leave every enum of
// both groups with nothing decoded.
TEST(EndpointError, TextThatIsNotOneJsonValueReadsAsNothing) {
    const std::string no_json[] = {
        "",
        "   ",
        "Not Found",
        "<html><body>Not Found</body></html>",
        R"({"a":1}x)",
        "[1,]",
        R"({"a":1,})",
        "nul",
        "01",
        "1.",
        "\"unterminated",
        "\"bad \\x escape\"",
        "[1] [2]",
        "{\"a\" 1}",
        std::string("\"\xff\""),
    };
    for (const auto& body : no_json) {
        // A vector of tuple_size nullopts, one per enum of the group.
        EXPECT_EQ(render_group<WithStatus422>(body),
                  std::vector<std::optional<std::string>>(std::tuple_size_v<WithStatus422>))
            << body;
        EXPECT_EQ(render_group<WithoutStatus422>(body),
                  std::vector<std::optional<std::string>>(std::tuple_size_v<WithoutStatus422>))
            << body;
    }
    // deserialize_endpoint_error gives an optional as well, empty for a body that is not JSON.
    EXPECT_FALSE(deserialize_endpoint_error<GetBidsV2SpotBidsGetError>("Not Found").has_value());
}

// The reader accepts 127 levels of nesting and rejects 128. The rejection holds for an enum with
// Status422 too, and still at a depth of 100000.
TEST(EndpointError, NestingStopsAtTheReaderLimit) {
    // Builds depth openers, then as many closers, e.g. nested(2, "[", "]") is "[[]]".
    const auto nested = [](int depth, const char* open, const char* close) {
        std::string body;
        for (int i = 0; i < depth; ++i) body += open;
        for (int i = 0; i < depth; ++i) body += close;
        return body;
    };
    EXPECT_TRUE(decode_endpoint_error<GetProjectsV2ProjectsGetError>(nested(127, "[", "]")));
    EXPECT_FALSE(decode_endpoint_error<GetProjectsV2ProjectsGetError>(nested(128, "[", "]")));
    EXPECT_FALSE(decode_endpoint_error<GetBidsV2SpotBidsGetError>(nested(128, "[", "]")));
    EXPECT_FALSE(decode_endpoint_error<GetBidsV2SpotBidsGetError>(nested(100000, "[", "]")));

    // 127 levels whose innermost is {"detail":[]}: a positional validation
    // body only at the top, so this one is an unknown value.
    std::string deep = nested(125, "[", "]");
    // Inserted at offset 125, between the last opener and the first closer: 125 arrays, the object
    // and its detail array make 127 levels.
    deep.insert(125, R"({"detail":[]})");
    const auto entity = decode_endpoint_error<GetBidsV2SpotBidsGetError>(deep);
    ASSERT_TRUE(entity);
    EXPECT_NE(entity->unknown_value(), nullptr);
    // Two levels: an array holding the detail list reads as Status422.
    const auto shallow = decode_endpoint_error<GetBidsV2SpotBidsGetError>("[[]]");
    ASSERT_TRUE(shallow);
    EXPECT_NE(shallow->status_422(), nullptr);
}

}  // namespace
}  // namespace quorvan::models
