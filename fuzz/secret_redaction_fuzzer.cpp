// Redaction of arbitrary texts: it never fails, and a secret written as it
// is never survives (the first byte gives the secret's length, the rest is
// the secret and then the text).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "support/secret_redaction.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::size_t secret_size = std::min<std::size_t>(data[0], input.size());
    const std::vector<std::string> secrets = {std::string(input.substr(0, secret_size))};
    std::string text(input.substr(secret_size));
    quorvan::support::redact_secrets(text, secrets);
    const std::string& secret = secrets.front();
    // A shorter secret goes only as a word of its own, and the replacement
    // text itself may hold a secret that is part of it or has a bracket.
    const bool made_by_replacement = secret.find_first_of("[]") != std::string::npos ||
                                     quorvan::support::redacted_secret.find(secret) != std::string_view::npos;
    if (secret.size() >= 8 && !made_by_replacement && text.find(secret) != std::string::npos) {
        std::abort();
    }
    return 0;
}
