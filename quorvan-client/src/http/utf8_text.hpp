#pragma once
// Bodies are decoded as UTF-8, each ill-formed sequence replaced by U+FFFD.

#include <string>
#include <string_view>

namespace quorvan::http {

// Replaces each maximal ill-formed subpart (as Unicode recommends) with the
// replacement character; well-formed input comes back unchanged.
std::string decode_utf8_lossy(std::string_view bytes);

}  // namespace quorvan::http
