#pragma once
// The API configuration of one command, built from the environment.

#include <functional>
#include <optional>
#include <string>

#include "http/api_configuration.hpp"
#include "util/command_error.hpp"

namespace zelk::api {

inline constexpr const char* user_agent_text = "zelk/0.1.0";

// QUORVAN_API_KEY (required, taken exactly as read) and QUORVAN_API_URL
// (optional; the build's default endpoint otherwise), then one HTTP client
// with the proxies of the environment.
Result<quorvan::http::ApiConfiguration> build_api_configuration();

using EnvironmentLookup = std::function<std::optional<std::string>(const char* name)>;
Result<quorvan::http::ApiConfiguration> build_api_configuration(const EnvironmentLookup& lookup);

}  // namespace zelk::api
