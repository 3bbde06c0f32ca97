#pragma once
// Conversions of option values. Each gives the typed value or the reason
// that ends up in "invalid value '...' for '...': <reason>".

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

#include "cli/records.hpp"

namespace zelk::cli {

// A refused value. `reason` is empty where the message names no reason
// (a state that is not one of the possible values).
struct ValueError {
    enum class Kind { InvalidValue, InvalidUtf8 };
    Kind kind = Kind::InvalidValue;
    std::string value;  // as typed (lossily converted when it was not UTF-8)
    std::string reason;
};

// Strict decimal 32-bit integer: an optional sign, then ASCII digits only.
tl::expected<std::int32_t, ValueError> parse_int32(std::string_view raw);

// A price in USD: one optional leading "$", then a decimal float (or inf,
// infinity, nan in any case); too large a magnitude gives an infinity.
tl::expected<double, ValueError> parse_price(std::string_view raw);

// One of the ten state names, compared exactly (or ignoring ASCII case).
tl::expected<StateFilter, ValueError> parse_state_filter(std::string_view raw, bool ignore_case = false);

// The state names in the order they are matched and listed.
const std::array<std::string_view, 10>& state_filter_names();
std::string_view state_filter_name(StateFilter state);

}  // namespace zelk::cli
