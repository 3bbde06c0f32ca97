/*
 * Replaces each occurrence of a secret in a text with the redaction marker.
 */
#include "http/secret_redaction.hpp"

#include <cstring>

namespace quorvan::http {

void redact_secret(std::string& text, const std::optional<std::string>& secret) {
    if (!secret || secret->empty()) return;
    const std::size_t replacement_size = std::strlen(redacted_secret);
    // The search resumes after the inserted marker, so a secret found inside "[REDACTED]" is not
    // replaced again.
    for (std::size_t at = text.find(*secret); at != std::string::npos; at = text.find(*secret, at + replacement_size)) {
        text.replace(at, secret->size(), redacted_secret);
    }
}

}  // namespace quorvan::http
