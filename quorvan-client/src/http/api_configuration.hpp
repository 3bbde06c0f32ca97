#pragma once
// The configuration every request function reads: where the platform is,
// what identifies the client, the connection pool, and the credentials.
// Built once per command and never changed afterwards.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "http/http_client.hpp"

namespace quorvan::http {

struct ApiConfiguration {
    // Put in front of every endpoint path, without its trailing slashes.
    std::string base_path;
    std::optional<std::string> user_agent;
    std::shared_ptr<HttpClient> http_client;
    // The only credential a request carries.
    std::optional<std::string> bearer_token;
    // The clock a caller times its requests on; the client itself never
    // reads it. A program hands in the clock of its run.
    std::function<std::chrono::steady_clock::time_point()> now = std::chrono::steady_clock::now;
};

}  // namespace quorvan::http
