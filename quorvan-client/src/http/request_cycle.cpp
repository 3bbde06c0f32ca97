#include "http/request_cycle.hpp"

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

Request build_request(const ApiConfiguration& config, EndpointRequest endpoint) {
    Request r;
    r.method = endpoint.method;
    r.url = config.base_path + endpoint.path + endpoint.query;
    if (config.user_agent) r.headers.emplace_back("user-agent", *config.user_agent);
    if (config.bearer_token) r.headers.emplace_back("authorization", "Bearer " + *config.bearer_token);
    if (endpoint.body) {
        r.headers.emplace_back("content-type", "application/json");
        r.body = std::move(endpoint.body);
    }
    return r;
}

}  // namespace quorvan::http
