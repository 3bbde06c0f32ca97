/*
 * Writes a byte count in the largest of GiB, MiB or KiB that divides it exactly, trying them from
 * largest down.
 */
#include "support/size_text.hpp"

#include <array>
#include <utility>

namespace quorvan::support {

std::string size_text(std::uint64_t bytes) {
    static constexpr std::array<std::pair<std::uint64_t, const char*>, 3> units{{
        {std::uint64_t{1} << 30, " GiB"},
        {std::uint64_t{1} << 20, " MiB"},
        {std::uint64_t{1} << 10, " KiB"},
    }};
    // Zero divides by every unit and would read "0 GiB"; it stays in bytes.
    if (bytes != 0) {
        for (const auto& [unit, name] : units) {
            if (bytes % unit == 0) return std::to_string(bytes / unit) + name;
        }
    }
    return std::to_string(bytes) + " bytes";
}

}  // namespace quorvan::support
