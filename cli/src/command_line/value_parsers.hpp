#pragma once
// Conversions of option values. Each gives the typed value or the reason
// that ends up in "invalid value '...' for '...': <reason>".

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

namespace zelk::command_line {

// A refused value. `reason` is empty where the message names no reason
// (a text that is not one of the possible values).
struct ValueError {
    enum class Kind { InvalidValue, InvalidUtf8 };
    Kind kind = Kind::InvalidValue;
    std::string value;  // as typed (lossily converted when it was not UTF-8)
    std::string reason;
};

// Strict decimal 32-bit integer: an optional sign, then ASCII digits only.
tl::expected<std::int32_t, ValueError> parse_int32(std::string_view raw);

// The same, refusing a number below `minimum` ("0 is not in 1..=2147483647").
tl::expected<std::int32_t, ValueError> parse_int32_at_least(std::string_view raw, std::int32_t minimum);

// The highest hourly price a bid may carry, in USD. Far above any real
// offer, yet small enough that the two decimals of the bid's limit price
// show it exactly.
inline constexpr std::int64_t kMaxPricePerHour = 1'000'000;

// A price in USD per hour: one optional leading "$", then a decimal float
// (the words inf, infinity and nan in any case read as numbers too, so that
// the refusal names the range rather than the syntax). Only a finite number
// from 0 to kMaxPricePerHour is a price; a negative zero gives zero.
tl::expected<double, ValueError> parse_price(std::string_view raw);

// The index of the first of `choices` that `raw` equals exactly (or
// ignoring ASCII case).
tl::expected<std::size_t, ValueError> parse_choice(std::string_view raw, const std::vector<std::string>& choices,
                                                   bool ignore_case = false);

}  // namespace zelk::command_line
