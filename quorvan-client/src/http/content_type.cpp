/*
 * Sorts response content types into JSON, text or unsupported, and gives a printable content-type
 * text for any header value.
 */
#include "http/content_type.hpp"

namespace quorvan::http {

ResponseBodyKind classify_content_type(std::string_view content_type) {
    // The match is case-sensitive: "application/problem+json" is Json, but "Application/json" is
    // Unsupported.
    if (content_type.starts_with("application") && content_type.find("json") != std::string_view::npos) {
        return {ResponseBodyKind::Kind::Json, {}};
    }
    if (content_type.starts_with("text/plain")) return {ResponseBodyKind::Kind::Text, {}};
    return {ResponseBodyKind::Kind::Unsupported, std::string(content_type)};
}

std::string content_type_text(const std::optional<std::string>& header_value) {
    static constexpr const char* fallback = "application/octet-stream";
    if (!header_value) return fallback;
    for (unsigned char c : *header_value) {
        // A tab is allowed, but any other control byte or non-ASCII byte replaces the whole value
        // with the fallback.
        if (c != '\t' && (c < 32 || c > 126)) return fallback;
    }
    return *header_value;
}

}  // namespace quorvan::http
