#pragma once
// The one way texts are joined: the parts in order with the separator
// between each two, nothing around them.
//
//     join(names, ", ")    // {"a", "b", "c"}: "a, b, c"; {}: ""

#include <concepts>
#include <ranges>
#include <string>
#include <string_view>

namespace quorvan::support {

template <std::ranges::input_range Parts>
requires std::convertible_to<std::ranges::range_reference_t<const Parts&>, std::string_view> std::string join(
    const Parts& parts, std::string_view separator) {
    std::string out;
    bool first = true;
    for (const auto& part : parts) {
        if (!first) out += separator;
        first = false;
        out += std::string_view(part);
    }
    return out;
}

}  // namespace quorvan::support
