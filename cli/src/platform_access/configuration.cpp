/*
 * Builds the API configuration from the environment: the key, an optional base URL, proxy settings
 * and an HTTP client. It fails with a CommandError at the first part that is missing or invalid.
 */
#include "platform_access/configuration.hpp"

#include "build_config.hpp"
#include "http/http_client.hpp"
#include "http/proxy_settings.hpp"
#include "http/url.hpp"
#include "models/debug_text.hpp"
#include "support/utf8.hpp"
#include "util/process.hpp"

namespace zelk::platform_access {
namespace {

constexpr const char* not_unicode = "environment variable was not valid unicode";

// The platform knows the program by this text: "zelk/0.1.0" for version 0.1.0.
constexpr const char* user_agent_text = "zelk/" ZELK_VERSION;

}  // namespace

Result<quorvan::http::ApiConfiguration> build_api_configuration(const context::Environment& env) {
    auto key = env.get(util::api_key_variable);
    // A missing key and a non-UTF-8 key fail under the same context; only the cause tells them
    // apart.
    if (!key || !quorvan::support::is_valid_utf8(*key)) {
        // The key's bytes never go into a message, not even into the chain.
        const char* cause = key ? not_unicode : "environment variable not found";
        return tl::unexpected(CommandError(cause).context("QUORVAN_API_KEY environment variable not set"));
    }
    // The built-in URL is used unless the URL variable is set.
    std::string base_path = ZELK_DEFAULT_API_URL;
    if (auto url = env.get(util::api_url_variable)) {
        if (!quorvan::support::is_valid_utf8(*url)) {
            std::string message = not_unicode;
            message += ": ";
            // Only a redacted, lossily converted and debug-quoted form of the URL goes into the
            // message, because the raw bytes are not valid UTF-8.
            quorvan::models::append_debug_quoted(message,
                                                 quorvan::support::to_utf8_lossy(quorvan::http::redact_url(*url)));
            return fail(std::move(message));
        }
        base_path = std::move(*url);
    }
    auto proxies = quorvan::http::read_proxy_settings(
        [&](const char* name) -> std::optional<std::string> { return env.get(name); });
    auto client = quorvan::http::HttpClient::create(std::move(proxies));
    if (!client) {
        // Only the client error's cause is kept, under a context naming the failed step.
        return tl::unexpected(CommandError(client.error().cause).context("Failed to build HTTP client"));
    }
    quorvan::http::ApiConfiguration config;
    config.base_path = std::move(base_path);
    config.user_agent = user_agent_text;
    config.http_client = std::move(*client);
    config.bearer_token = std::move(*key);
    return config;
}

}  // namespace zelk::platform_access
