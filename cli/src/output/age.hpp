#pragma once
// The age of a record from its creation time, as shown in tables, info
// screens and pickers: "{}d {}h ago", "{}h {}m ago", "{}m ago" or
// "unknown age".

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zelk::output {

// A point in time as whole seconds since the Unix epoch (UTC) and the nanoseconds
// into that second; wide enough for every year an RFC 3339 text can name.
struct UtcTimestamp {
    std::int64_t seconds = 0;
    std::uint32_t nanoseconds = 0;
};

// Reads an RFC 3339 date-time with its offset ("2024-05-01T10:00:00Z",
// "2024-05-01T12:00:00.5+02:00"); nothing when the text is not one. Digits
// of the fraction past the ninth are dropped.
std::optional<UtcTimestamp> parse_rfc3339(std::string_view text) noexcept;

// Whole seconds from `earlier` to `later`, truncated toward zero.
std::int64_t whole_seconds_between(UtcTimestamp earlier, std::chrono::system_clock::time_point later) noexcept;

// The age text against `now`, the run's wall clock. A creation time ahead of
// `now` (clock skew between the platform and this machine) reads as "0m ago".
std::string format_age(std::string_view created_at, std::chrono::system_clock::time_point now);

}  // namespace zelk::output
