/*
 * Splits a server URL into scheme, host, port and rest as string_views into the caller's text, so
 * the parts live only as long as that text does. read_server_url finds "://", checks the scheme,
 * cuts the authority at the first '/', '?' or '#', drops user information, then reads a bracketed
 * or plain host and an optional port. A refusal returns a short reason, never partial parts.
 */
#include "commands/kubernetes/kubeconfig/server_url.hpp"

#include <algorithm>

namespace zelk::commands::kubernetes {

namespace {

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A letter, then letters, digits, '+', '-' or '.'.
bool is_scheme(std::string_view text) {
    if (text.empty() || !is_letter(text.front())) return false;
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return is_letter(c) || is_digit(c) || c == '+' || c == '-' || c == '.'; });
}

// Digits that name a port kubectl can dial: it reads past leading zeros
// (":06443" reaches 6443), refuses a number past 65535 as an invalid port
// whatever its length, and finds nothing listening on port 0.
bool is_port_number(std::string_view digits) {
    // Strips leading zeros. For an all-zero port find_first_not_of gives npos, which min caps at
    // the size, so "000" ends up empty and is refused as port 0 is. E.g. "06443" becomes "6443".
    digits.remove_prefix(std::min(digits.find_first_not_of('0'), digits.size()));
    if (digits.empty() || digits.size() > 5) return false;
    unsigned number = 0;
    // At most five digits reach this loop, so the number stays below 100000 and cannot overflow.
    for (const char c : digits) number = number * 10 + static_cast<unsigned>(c - '0');
    return number <= 65535;
}

tl::unexpected<std::string_view> unreadable(std::string_view why) { return tl::unexpected(why); }

}  // namespace

tl::expected<std::optional<ServerUrl>, std::string_view> read_server_url(std::string_view server) {
    const auto separator = server.find("://");
    if (separator == std::string_view::npos) return std::nullopt;
    ServerUrl url;
    url.scheme = server.substr(0, separator);
    if (!is_scheme(url.scheme)) return unreadable("what comes before \"://\" is not a scheme");
    std::string_view authority = server.substr(separator + 3);
    const auto authority_end = authority.find_first_of("/?#");
    if (authority_end != std::string_view::npos) {
        url.rest = authority.substr(authority_end);
        authority = authority.substr(0, authority_end);
    }
    // The last '@' ends user information, so "a@b@host:1" leaves "host:1".
    if (const auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);

    std::string_view after_host;
    if (authority.starts_with('[')) {
        const auto close = authority.find(']');
        if (close == std::string_view::npos) return unreadable("its IPv6 host has no closing bracket");
        // The host keeps its brackets: "[::1]:6443" gives host "[::1]" and after_host ":6443".
        url.host = authority.substr(0, close + 1);
        after_host = authority.substr(close + 1);
        if (!after_host.empty() && !after_host.starts_with(':'))
            return unreadable("only a port may follow its bracketed host");
    } else {
        // Without brackets the first colon ends the host; when there is none, find gives npos and
        // substr takes the whole authority as host.
        const auto colon = authority.find(':');
        url.host = authority.substr(0, colon);
        if (url.host.find_first_of("[]") != std::string_view::npos) return unreadable("its host holds a bracket");
        if (colon != std::string_view::npos) after_host = authority.substr(colon);
    }
    if (!after_host.empty()) {
        // after_host starts with ':' in both branches, so skipping one byte leaves only the
        // digits.
        url.port = after_host.substr(1);
        if (!std::all_of(url.port->begin(), url.port->end(), is_digit)) return unreadable("its port is not a number");
        // An empty port is the scheme's default to kubectl, as to any URL parser.
        if (!url.port->empty() && !is_port_number(*url.port)) return unreadable("its port is not between 1 and 65535");
    }
    return url;
}

}  // namespace zelk::commands::kubernetes
