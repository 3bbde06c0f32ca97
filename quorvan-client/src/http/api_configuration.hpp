#pragma once
// The configuration every request function reads: where the platform is,
// what identifies the client, the connection pool, and the credentials.
// Built once per command and never changed afterwards.

#include <memory>
#include <optional>
#include <string>

#include "http/http_client.hpp"

namespace quorvan::http {

struct BasicAuth {
    std::string user_name;
    std::optional<std::string> password;
};

struct ApiKey {
    std::optional<std::string> prefix;
    std::string key;
};

struct ApiConfiguration {
    // Put in front of every endpoint path, without its trailing slashes.
    std::string base_path;
    std::optional<std::string> user_agent;
    std::shared_ptr<HttpClient> http_client;
    std::optional<BasicAuth> basic_auth;
    std::optional<std::string> oauth_token;
    std::optional<std::string> bearer_token;
    std::optional<ApiKey> api_key;
};

}  // namespace quorvan::http
