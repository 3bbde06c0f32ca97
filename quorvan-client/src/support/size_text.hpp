#pragma once
// The one way a size limit is named in a message ("256 MiB", "100 KiB",
// "1 GiB", "100000 bytes"), so every limit reads alike wherever it is hit.

#include <cstdint>
#include <string>

namespace quorvan::support {

// The largest binary unit that divides `bytes` exactly; a size no unit
// divides is given in bytes.
std::string size_text(std::uint64_t bytes);

}  // namespace quorvan::support
