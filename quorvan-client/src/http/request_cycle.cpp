/*
 * Holds the non-template steps that execute in the header runs for every endpoint: the two
 * messages for a success body that is not JSON, taking a body out as UTF-8 text, building the
 * Request from configuration and endpoint, and gathering the secrets each error text is cleared
 * of. request_secrets lists the bearer token that build_request sends, plus the HTTP client's
 * proxy secrets.
 */
#include "http/request_cycle.hpp"

#include "support/utf8.hpp"

namespace quorvan::http {

std::string text_body_message(std::string_view type_text) {
    std::string out = "Received `text/plain` content type response that cannot be converted to `";
    out += type_text;
    out += '`';
    return out;
}

std::string unsupported_body_message(std::string_view content_type, std::string_view type_text) {
    std::string out = "Received `";
    out += content_type;
    out += "` content type response that cannot be converted to `";
    out += type_text;
    out += '`';
    return out;
}

std::string take_text(std::string& body) {
    std::string text = std::move(body);
    // A moved-from string is only valid with unspecified contents; clearing it leaves the caller's
    // body empty for certain.
    body.clear();
    if (!support::is_valid_utf8(text)) text = support::to_utf8_lossy(text);
    return text;
}

Request build_request(const ApiConfiguration& config, EndpointRequest endpoint) {
    Request r;
    r.method = endpoint.method;
    // A base URL written with a trailing slash ("https://api.example.com/")
    // names the same API; joined as it stands it would send every request
    // to "//v2/...", which no platform serves.
    std::string_view base = config.base_path;
    while (base.ends_with('/')) base.remove_suffix(1);
    r.url.reserve(base.size() + endpoint.path.size() + endpoint.query.size());
    r.url.append(base).append(endpoint.path).append(endpoint.query);
    if (config.user_agent) r.headers.emplace_back("user-agent", *config.user_agent);
    // request_secrets lists only the token itself, without the "Bearer " prefix, so an echo of the
    // token alone is cleared as well.
    if (config.bearer_token) r.headers.emplace_back("authorization", "Bearer " + *config.bearer_token);
    if (endpoint.body) {
        r.headers.emplace_back("content-type", "application/json");
        r.body = std::move(endpoint.body);
    }
    return r;
}

std::vector<std::string> request_secrets(const ApiConfiguration& config) {
    std::vector<std::string> secrets;
    if (config.bearer_token) secrets.push_back(*config.bearer_token);
    if (config.http_client) {
        const auto& proxy = config.http_client->proxy_secrets();
        secrets.insert(secrets.end(), proxy.begin(), proxy.end());
    }
    return secrets;
}

}  // namespace quorvan::http
