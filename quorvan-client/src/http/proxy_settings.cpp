#include "http/proxy_settings.hpp"

#include <cstdlib>

namespace quorvan::http {
namespace {

std::optional<std::string> first_set(const EnvironmentLookup& lookup, const char* upper, const char* lower) {
    for (const char* name : {upper, lower}) {
        auto value = lookup(name);
        if (value && !value->empty()) return value;
    }
    return std::nullopt;
}

}  // namespace

ProxySettings read_proxy_settings(const EnvironmentLookup& lookup) {
    ProxySettings s;
    s.http = first_set(lookup, "HTTP_PROXY", "http_proxy");
    s.https = first_set(lookup, "HTTPS_PROXY", "https_proxy");
    s.all = first_set(lookup, "ALL_PROXY", "all_proxy");
    s.no_proxy = first_set(lookup, "NO_PROXY", "no_proxy");
    return s;
}

ProxySettings read_proxy_settings_from_environment() {
    return read_proxy_settings([](const char* name) -> std::optional<std::string> {
        const char* v = std::getenv(name);
        if (!v) return std::nullopt;
        return std::string(v);
    });
}

std::string proxy_for_scheme(const ProxySettings& settings, std::string_view scheme) {
    const auto& specific = scheme == "https" ? settings.https : settings.http;
    if (specific) return *specific;
    if (settings.all) return *settings.all;
    return {};
}

}  // namespace quorvan::http
