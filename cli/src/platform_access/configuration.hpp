#pragma once
// The API configuration of one command, built from the environment.

#include "context/environment.hpp"
#include "http/api_configuration.hpp"
#include "util/command_error.hpp"

namespace zelk::platform_access {

// QUORVAN_API_KEY (required, taken exactly as read) and QUORVAN_API_URL
// (optional; the build's default endpoint otherwise), then one HTTP client
// with the proxies of the environment. The user agent is "zelk/" and the
// project's version.
Result<quorvan::http::ApiConfiguration> build_api_configuration(const context::Environment& env);

}  // namespace zelk::platform_access
