#pragma once
// Proxies from the environment, read once when the client is built: for
// each variable the upper-case name first, then the lower-case one.  An
// empty value counts as unset.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvan::http {

struct ProxySettings {
    std::optional<std::string> http;      // HTTP_PROXY / http_proxy
    std::optional<std::string> https;     // HTTPS_PROXY / https_proxy
    std::optional<std::string> all;       // ALL_PROXY / all_proxy
    std::optional<std::string> no_proxy;  // NO_PROXY / no_proxy
};

using EnvironmentLookup = std::function<std::optional<std::string>(const char* name)>;

ProxySettings read_proxy_settings(const EnvironmentLookup& lookup);

// The user names and passwords written into the proxy URLs, in every form a
// message could show them: as written, percent-decoded, and as the Basic
// credentials sent to the proxy. Found also in texts that do not parse as
// URLs, since curl quotes those whole in its messages.
std::vector<std::string> proxy_credentials(const ProxySettings& settings);

// The proxy for a request with this URL scheme ("http" or "https"), or the
// empty text for a direct connection.
std::string proxy_for_scheme(const ProxySettings& settings, std::string_view scheme);

}  // namespace quorvan::http
