#pragma once
// What a response's content type promises about its body.

#include <optional>
#include <string>
#include <string_view>

namespace quorvan::http {

struct ResponseBodyKind {
    enum class Kind { Json, Text, Unsupported };
    Kind kind;
    std::string unsupported;  // the content-type text, for Unsupported

    friend bool operator==(const ResponseBodyKind&, const ResponseBodyKind&) = default;
};

// Case-sensitive: "application...json..." is JSON, "text/plain..." is text,
// anything else is unsupported.
ResponseBodyKind classify_content_type(std::string_view content_type);

// The content-type text of a response: the header's value when every byte
// is a tab or visible ASCII, else (and when missing)
// "application/octet-stream".
std::string content_type_text(const std::optional<std::string>& header_value);

}  // namespace quorvan::http
