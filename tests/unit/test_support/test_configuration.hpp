#pragma once
// The configuration a test's requests read: its base URL (a stand-in
// platform's), the program's user agent, a bearer token and a client of its
// own, as a run builds them from its environment.
//
//     auto config = zelk_test::configuration(platform.url());

#include <string>
#include <utility>

#include "http/api_configuration.hpp"
#include "http/http_client.hpp"

namespace zelk_test {

inline quorvan::http::ApiConfiguration configuration(std::string base_path, std::string key = "test-key") {
    quorvan::http::ApiConfiguration config;
    config.base_path = std::move(base_path);
    config.user_agent = "zelk/0.1.0";
    config.bearer_token = std::move(key);
    config.http_client = quorvan::http::HttpClient::create({}).value();
    return config;
}

}  // namespace zelk_test
