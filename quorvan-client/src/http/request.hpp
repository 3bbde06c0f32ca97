#pragma once
// One HTTP exchange as the request functions describe it, and the raw
// answer the transport hands back.

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quorvan::http {

enum class Method { Get, Post, Delete };

const char* method_name(Method method) noexcept;

struct Request {
    Method method = Method::Get;
    std::string url;
    // Header names and values, sent in this order; values are checked
    // before anything is sent.
    std::vector<std::pair<std::string, std::string>> headers;
    std::optional<std::string> body;
    // A DELETE answered with a success status is done at once: its body is
    // neither kept nor looked at.
    bool discard_success_body = false;
};

struct RawResponse {
    long status = 0;
    // The value of the first content-type header of the final answer, as
    // sent (absent when there was none).
    std::optional<std::string> content_type;
    std::string body;
};

}  // namespace quorvan::http
