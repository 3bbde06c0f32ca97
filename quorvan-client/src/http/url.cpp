#include "http/url.hpp"

#include <curl/curl.h>

#include <memory>

namespace quorvan::http {
namespace {

struct UrlDeleter {
    void operator()(CURLU* u) const noexcept { curl_url_cleanup(u); }
};
struct CurlStringDeleter {
    void operator()(char* s) const noexcept { curl_free(s); }
};

}  // namespace

bool is_absolute_http_url(const std::string& url) {
    std::unique_ptr<CURLU, UrlDeleter> handle(curl_url());
    if (!handle) return false;
    // No CURLU_GUESS_SCHEME and no CURLU_DEFAULT_SCHEME: a URL must name its
    // scheme itself.
    if (curl_url_set(handle.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return false;
    char* raw = nullptr;
    if (curl_url_get(handle.get(), CURLUPART_SCHEME, &raw, 0) != CURLUE_OK) return false;
    std::unique_ptr<char, CurlStringDeleter> scheme(raw);
    std::string_view s(scheme.get());
    return s == "http" || s == "https";
}

std::string redact_url(std::string_view url) {
    const std::string text(url);
    const auto scheme_end = url.find("://");
    if (scheme_end == std::string_view::npos || !is_absolute_http_url(text)) {
        // Where the authority ends is anybody's guess in text that does not
        // parse ("https://u:p/w@h", "u:p@h"): drop everything up to the last
        // "@", keeping only a scheme written in front of it.
        auto at = url.rfind('@');
        if (at == std::string_view::npos) return text;
        std::string out;
        if (scheme_end != std::string_view::npos && scheme_end < at) out = url.substr(0, scheme_end + 3);
        out += url.substr(at + 1);
        return out;
    }
    const auto authority_begin = scheme_end + 3;
    auto authority_end = url.find_first_of("/?#", authority_begin);
    if (authority_end == std::string_view::npos) authority_end = url.size();
    auto authority = url.substr(authority_begin, authority_end - authority_begin);
    auto at = authority.rfind('@');
    if (at == std::string_view::npos) return text;
    std::string out(url.substr(0, authority_begin));
    out += authority.substr(at + 1);
    out += url.substr(authority_end);
    return out;
}

}  // namespace quorvan::http
