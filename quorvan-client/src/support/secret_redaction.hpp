#pragma once
// Texts that may reach the user are cleared of the credentials a request
// carried (the API key, a proxy's user name and password). A platform or a
// proxy that echoes a request back may have escaped the credential on the
// way ("sk-AB\/CD", "\u0073k-..."), and the debug texts escape it again; a
// credential is found in any of those forms, not only as written.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quorvan::support {

inline constexpr std::string_view redacted_secret = "[REDACTED]";

// Replaces every occurrence of each secret in `text`, written plainly or
// with any mix of JSON escapes (\" \\ \/ \b \f \n \r \t \uXXXX, surrogate
// pairs included) and debug-text escapes (\0, \u{X}), by redacted_secret.
// Empty secrets change nothing.
void redact_secrets(std::string& text, std::span<const std::string> secrets);

// Where one occurrence of a secret lies in a text: [begin, end).
struct SecretSpan {
    std::size_t begin = 0;
    std::size_t end = 0;
};

// Every occurrence of each secret in `text`, in any of the forms that
// redact_secrets finds, overlapping ones included and short secrets inside
// words too; ordered by where they begin. A text that is to be cut uses
// them to keep the cut out of every occurrence.
std::vector<SecretSpan> find_secret_spans(std::string_view text, std::span<const std::string> secrets);

// The most bytes one occurrence of any of the secrets can take in `text`,
// written in its longest escaped form.
std::size_t longest_secret_form(std::span<const std::string> secrets) noexcept;

}  // namespace quorvan::support
