// The message a user sees when the platform answers with an error status:
// the client error's debug text, with the body read as the endpoint's enum
// exactly as a request function does it.
#include <gtest/gtest.h>

#include <string>

#include "models/client_error.hpp"
#include "models/endpoint_errors.hpp"

namespace quorvan::models {
namespace {

// Keeps the raw body as content next to its decoding as E; a body that does not decode leaves the
// entity empty, shown as entity: None.
template <class E>
std::string response_error_text(std::uint16_t status, const std::string& body) {
    // E serves both as the ClientError's parameter and as the decoded type, so the entity rendered
    // is the endpoint enum itself.
    return debug_format_client_error(ClientError<E>{ResponseContent<E>{status, body, decode_endpoint_error<E>(body)}});
}

// The status does not pick the variant. The same 401 body {"message":"Unauthorized"} reads as
// Status422 with detail None for the bids enum, which has that variant, and as an unknown value
// for the projects enum, which lacks it. The content is the raw body quoted, so its inner quotes
// and backslashes come out escaped one level more than in the entity, as the last case shows.
TEST(ResponseErrorText, OneLinePerFailure) {
    struct Case {
        std::string actual;
        std::string expected;
    };
    const Case cases[] = {
        {response_error_text<GetProjectsV2ProjectsGetError>(404, R"({"detail":"Not Found"})"),
         R"(ResponseError(ResponseContent { status: 404, content: "{\"detail\":\"Not Found\"}", entity: Some(UnknownValue(Object {"detail": String("Not Found")})) }))"},
        {response_error_text<GetBidsV2SpotBidsGetError>(404, R"({"detail":"Not Found"})"),
         R"(ResponseError(ResponseContent { status: 404, content: "{\"detail\":\"Not Found\"}", entity: Some(UnknownValue(Object {"detail": String("Not Found")})) }))"},
        {response_error_text<GetBidsV2SpotBidsGetError>(404, "Not Found"),
         R"(ResponseError(ResponseContent { status: 404, content: "Not Found", entity: None }))"},
        {response_error_text<GetInstancesV2InstancesGetError>(500, ""),
         R"(ResponseError(ResponseContent { status: 500, content: "", entity: None }))"},
        {response_error_text<GetBidsV2SpotBidsGetError>(401, R"({"message":"Unauthorized"})"),
         R"(ResponseError(ResponseContent { status: 401, content: "{\"message\":\"Unauthorized\"}", entity: Some(Status422(HttpValidationError { detail: None })) }))"},
        {response_error_text<GetProjectsV2ProjectsGetError>(401, R"({"message":"Unauthorized"})"),
         R"(ResponseError(ResponseContent { status: 401, content: "{\"message\":\"Unauthorized\"}", entity: Some(UnknownValue(Object {"message": String("Unauthorized")})) }))"},
        {response_error_text<CreateBidV2SpotBidsPostError>(
             422, R"({"detail":[{"loc":["body","limit_price"],"msg":"Field required","type":"missing"}]})"),
         R"(ResponseError(ResponseContent { status: 422, content: "{\"detail\":[{\"loc\":[\"body\",\"limit_price\"],\"msg\":\"Field required\",\"type\":\"missing\"}]}", entity: Some(Status422(HttpValidationError { detail: Some([ValidationError { loc: [String("body"), String("limit_price")], msg: "Field required", type: "missing" }]) })) }))"},
        // A trailing line feed shows escaped and does not stop the reading.
        {response_error_text<GetAuctionsV2SpotAvailabilityGetError>(503, "{\"a\":1}\n"),
         R"(ResponseError(ResponseContent { status: 503, content: "{\"a\":1}\n", entity: Some(UnknownValue(Object {"a": Number(1)})) }))"},
        // Text after the value: the whole body shows, the entity is absent.
        {response_error_text<GetAuctionsV2SpotAvailabilityGetError>(400, R"({"a":1}x)"),
         R"(ResponseError(ResponseContent { status: 400, content: "{\"a\":1}x", entity: None }))"},
        {response_error_text<CancelBidV2SpotBidsBidFidDeleteError>(
             502, "<html>\r\n<body>\tBad\\Gateway \x1b[0m\xc2\xa0</body>\r\n</html>"),
         R"(ResponseError(ResponseContent { status: 502, content: "<html>\r\n<body>\tBad\\Gateway \u{1b}[0m\u{a0}</body>\r\n</html>", entity: None }))"},
        {response_error_text<GetBidV2SpotBidsBidFidGetError>(404, R"({"detail":"a\"b\\c"})"),
         R"(ResponseError(ResponseContent { status: 404, content: "{\"detail\":\"a\\\"b\\\\c\"}", entity: Some(UnknownValue(Object {"detail": String("a\"b\\c")})) }))"},
    };
    // Besides the exact text, no message may hold a raw line feed. The bodies' \r\n and trailing
    // \n appear escaped, so each failure stays on one line.
    for (const auto& c : cases) {
        EXPECT_EQ(c.actual, c.expected);
        EXPECT_EQ(c.actual.find('\n'), std::string::npos);
    }
}

}  // namespace
}  // namespace quorvan::models
