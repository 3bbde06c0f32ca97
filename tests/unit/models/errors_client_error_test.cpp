// Debug texts of the client error variants that carry no endpoint entity.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "models/client_error.hpp"

namespace quorvan::models {
namespace {

// A stand-in entity: only its rendering matters here.
struct FakeEntity {
    // The text this entity renders as; the rendering below copies it unchanged, so the expected
    // strings show it inside Some(...) exactly as given.
    std::string text;
};
// Appends the entity's text with no quoting or escaping, which is why the 404 case expects
// Some(X(1)) rather than a quoted string.
void append_debug_endpoint_error(std::string& out, const FakeEntity& entity) { out += entity.text; }

using Error = ClientError<FakeEntity>;

// Each alternative of the error gets its own debug form on a single line. A missing url or code
// shows as None and a present one as Some(...), and a cause with a line feed shows it escaped as
// \n. A decode failure built from a message alone has no line or column. An errno becomes a kind,
// its number and the system's text, e.g. ENOENT gives NotFound and Some(2).
TEST(ClientErrorDebug, EachVariantOnOneLine) {
    struct Case {
        Error error;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {Error{TransportError{TransportErrorKind::Connect, "http://127.0.0.1:1/v2/projects",
                              "Failed to connect to 127.0.0.1 port 1 after 0 ms: Couldn't connect to server"}},
         R"(Transport(TransportError { kind: Connect, url: Some("http://127.0.0.1:1/v2/projects"), cause: "Failed to connect to 127.0.0.1 port 1 after 0 ms: Couldn't connect to server" }))"},
        {Error{TransportError{TransportErrorKind::Builder, std::nullopt, "bad header\nvalue"}},
         R"(Transport(TransportError { kind: Builder, url: None, cause: "bad header\nvalue" }))"},
        {Error{DecodeFailure::at("missing field `name`", 1, 12)},
         R"(Decode(DecodeError { message: "missing field `name`", line: 1, column: 12 }))"},
        {Error{DecodeFailure::at("invalid type: string \"x\", expected i32", 3, 0)},
         R"(Decode(DecodeError { message: "invalid type: string \"x\", expected i32", line: 3, column: 0 }))"},
        {Error{DecodeFailure::from_message("Received `text/plain` content type response that cannot be converted to "
                                           "`Vec&lt;models::ProjectModel&gt;`")},
         R"(Decode(DecodeError { message: "Received `text/plain` content type response that cannot be converted to `Vec&lt;models::ProjectModel&gt;`" }))"},
        {Error{IoError{IoErrorKind::UnexpectedEof, std::nullopt, "early end"}},
         R"(Io(IoError { kind: UnexpectedEof, code: None, message: "early end" }))"},
        {Error{IoError::from_errno(ENOENT)},
         R"(Io(IoError { kind: NotFound, code: Some(2), message: "No such file or directory" }))"},
        {Error{ResponseContent<FakeEntity>{500, "", std::nullopt}},
         R"(ResponseError(ResponseContent { status: 500, content: "", entity: None }))"},
        {Error{ResponseContent<FakeEntity>{404, "Not Found\n", FakeEntity{"X(1)"}}},
         R"(ResponseError(ResponseContent { status: 404, content: "Not Found\n", entity: Some(X(1)) }))"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(debug_format_client_error(c.error), c.expected);
    }
}

// kind() follows whichever alternative the error holds. response() points at the held
// ResponseContent, reaching its status 422, while transport() is null because this error holds no
// transport failure.
TEST(ClientErrorDebug, KindFollowsVariant) {
    EXPECT_EQ(Error{TransportError{}}.kind(), ClientErrorKind::Transport);
    EXPECT_EQ(Error{DecodeFailure{}}.kind(), ClientErrorKind::Decode);
    EXPECT_EQ(Error{IoError{}}.kind(), ClientErrorKind::Io);
    const Error response{ResponseContent<FakeEntity>{422, "{}", std::nullopt}};
    ASSERT_EQ(response.kind(), ClientErrorKind::ResponseError);
    EXPECT_EQ(response.response()->status, 422);
    EXPECT_EQ(response.transport(), nullptr);
}

}  // namespace
}  // namespace quorvan::models
