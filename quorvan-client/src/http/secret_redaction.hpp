#pragma once
// Response texts that may reach the user are cleared of the credential that
// the request carried.

#include <optional>
#include <string>

namespace quorvan::http {

inline constexpr const char* redacted_secret = "[REDACTED]";

// Replaces every occurrence of `secret` in `text`; an absent or empty secret
// changes nothing.
void redact_secret(std::string& text, const std::optional<std::string>& secret);

}  // namespace quorvan::http
