#pragma once
// Texts that may reach the user are cleared of the credentials a request
// carried (the API key, a proxy's user name and password). A platform or a
// proxy that echoes a request back may have escaped the credential on the
// way ("sk-AB\/CD", "\u0073k-..."), and the debug texts escape it again; a
// credential is found in any of those forms, not only as written.

#include <span>
#include <string>
#include <string_view>

namespace quorvan::support {

inline constexpr std::string_view redacted_secret = "[REDACTED]";

// Replaces every occurrence of each secret in `text`, written plainly or
// with any mix of JSON escapes (\" \\ \/ \b \f \n \r \t \uXXXX, surrogate
// pairs included) and debug-text escapes (\0, \u{X}), by redacted_secret.
// Empty secrets change nothing.
void redact_secrets(std::string& text, std::span<const std::string> secrets);

}  // namespace quorvan::support
