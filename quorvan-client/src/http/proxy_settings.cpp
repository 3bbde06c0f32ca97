/*
 * Reads the proxy variables through an environment lookup, picks the proxy for a URL scheme, and
 * derives from the proxy URLs each form their user information may take in a message: raw,
 * percent-decoded, and base64 of user:password. The forms are sorted, freed of duplicates and of
 * empty entries, ready for redaction from error text.
 */
#include "http/proxy_settings.hpp"

#include <algorithm>

namespace quorvan::http {
namespace {

// The upper-case name is tried first; a variable set to the empty text counts as unset, so an
// empty HTTP_PROXY falls through to http_proxy.
std::optional<std::string> first_set(const EnvironmentLookup& lookup, const char* upper, const char* lower) {
    for (const char* name : {upper, lower}) {
        auto value = lookup(name);
        if (value && !value->empty()) return value;
    }
    return std::nullopt;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string percent_decoded(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Only a "%" followed by two hex digits is decoded; "%zz" or a "%" near the end is kept as
        // written.
        if (text[i] == '%' && i + 2 < text.size() && hex_digit(text[i + 1]) >= 0 && hex_digit(text[i + 2]) >= 0) {
            out += static_cast<char>(hex_digit(text[i + 1]) * 16 + hex_digit(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string base64(std::string_view bytes) {
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const auto n = (static_cast<unsigned>(static_cast<unsigned char>(bytes[i])) << 16) |
                       (static_cast<unsigned>(static_cast<unsigned char>(bytes[i + 1])) << 8) |
                       static_cast<unsigned char>(bytes[i + 2]);
        // Three bytes make 24 bits, cut into four 6-bit indices from the top.
        for (int shift = 18; shift >= 0; shift -= 6) out += alphabet[(n >> shift) & 0x3F];
    }
    const std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        unsigned n = static_cast<unsigned>(static_cast<unsigned char>(bytes[i])) << 16;
        if (rest == 2) n |= static_cast<unsigned>(static_cast<unsigned char>(bytes[i + 1])) << 8;
        out += alphabet[(n >> 18) & 0x3F];
        out += alphabet[(n >> 12) & 0x3F];
        // One leftover byte gives two characters and "==", two give three characters and "="; "a"
        // becomes "YQ==".
        out += rest == 2 ? alphabet[(n >> 6) & 0x3F] : '=';
        out += '=';
    }
    return out;
}

void add_user_info(std::vector<std::string>& out, std::string_view user_info) {
    const auto colon = user_info.find(':');
    const std::string_view user = user_info.substr(0, colon);
    const std::string_view password =
        colon == std::string_view::npos ? std::string_view() : user_info.substr(colon + 1);
    // The whole user information, the user and the password are each kept raw and decoded; an
    // empty or absent part is skipped.
    for (const std::string_view part : {user_info, user, password}) {
        if (part.empty()) continue;
        out.emplace_back(part);
        out.push_back(percent_decoded(part));
    }
    // The pair is encoded as user:password both as written and decoded, so either spelling is
    // covered.
    out.push_back(base64(std::string(user) + ":" + std::string(password)));
    out.push_back(base64(percent_decoded(user) + ":" + percent_decoded(password)));
}

}  // namespace

std::vector<std::string> proxy_credentials(const ProxySettings& settings) {
    std::vector<std::string> out;
    for (const auto* proxy : {&settings.http, &settings.https, &settings.all}) {
        if (!*proxy) continue;
        std::string_view text = **proxy;
        // Where the user information ends is not clear in text that may not
        // parse ("http://u:p/w@h", "u:p@h@x"): take both readings.
        const auto scheme_end = text.find("://");
        if (scheme_end != std::string_view::npos && scheme_end < text.find('@')) text.remove_prefix(scheme_end + 3);
        const auto first_at = text.find('@');
        if (first_at == std::string_view::npos) continue;
        add_user_info(out, text.substr(0, first_at));
        const auto last_at = text.rfind('@');
        // With "u:p@h@x" the first "@" gives "u:p" and the last gives "u:p@h"; both readings are
        // added.
        if (last_at != first_at) add_user_info(out, text.substr(0, last_at));
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    std::erase(out, std::string());
    return out;
}

ProxySettings read_proxy_settings(const EnvironmentLookup& lookup) {
    ProxySettings s;
    s.http = first_set(lookup, "HTTP_PROXY", "http_proxy");
    s.https = first_set(lookup, "HTTPS_PROXY", "https_proxy");
    s.all = first_set(lookup, "ALL_PROXY", "all_proxy");
    s.no_proxy = first_set(lookup, "NO_PROXY", "no_proxy");
    return s;
}

std::string proxy_for_scheme(const ProxySettings& settings, std::string_view scheme) {
    // Any scheme other than "https" uses the http proxy; ALL_PROXY serves when that one is unset,
    // and otherwise the result is empty.
    const auto& specific = scheme == "https" ? settings.https : settings.http;
    if (specific) return *specific;
    if (settings.all) return *settings.all;
    return {};
}

}  // namespace quorvan::http
