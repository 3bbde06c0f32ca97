/*
 * Checks format_age, which takes an RFC 3339 creation text and a current time point and names the
 * elapsed time in its two largest units, or in whole minutes alone under an hour. Elapsed time
 * truncates toward zero, negative time shows as 0m, and any unreadable text gives "unknown age".
 */
#include <chrono>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "output/age.hpp"

namespace {

using namespace std::chrono;
using zelk::output::format_age;

// 2024-05-01T10:00:00Z, the creation time of most cases below.
const system_clock::time_point base = sys_days{year{2024} / 5 / 1} + hours{10};

// One row holds the creation text, the time added to base to make now, and the expected output.
struct AgeCase {
    std::string created_at;
    system_clock::duration elapsed;
    std::string expected;
};

TEST(FormatAge, ShowsTheLargestUnitsOfTheElapsedTime) {
    const std::string created = "2024-05-01T10:00:00Z";
    // For example, 90,061 s is 1 day, 1 hour, 1 minute and 1 second, and only "1d 1h" is kept.
    // Likewise, 10:00:00.123456Z plus 3,600 s leaves 3,599.88 s, which truncates to 59m.
    const AgeCase cases[] = {
        {created, seconds{0}, "0m ago"},
        {created, seconds{30}, "0m ago"},
        {created, milliseconds{59'900}, "0m ago"},
        {created, seconds{61}, "1m ago"},
        {created, seconds{3'599}, "59m ago"},
        {created, seconds{3'600}, "1h 0m ago"},
        {created, seconds{86'399}, "23h 59m ago"},
        {created, seconds{86'400}, "1d 0h ago"},
        {created, seconds{90'061}, "1d 1h ago"},
        {created, days{400}, "400d 0h ago"},
        // Ahead of the local clock: skew reads as just created.
        {created, seconds{-20}, "0m ago"},
        {created, seconds{-59}, "0m ago"},
        {created, -days{3}, "0m ago"},
        // Offsets denote the same instant; fractions truncate toward zero.
        {"2024-05-01T12:00:00+02:00", seconds{3'600}, "1h 0m ago"},
        {"2024-05-01T07:30:00-02:30", seconds{3'600}, "1h 0m ago"},
        {"2024-05-01T10:00:00.123456Z", seconds{3'600}, "59m ago"},
        {"2024-05-01T09:59:59.000000000999Z", seconds{60}, "1m ago"},
        {"2024-05-01t10:00:00z", seconds{60}, "1m ago"},
        {"2024-05-01T09:59:60Z", seconds{60}, "1m ago"},
        // Far from the Unix epoch in both directions.
        {"1000-05-01T10:00:00Z", days{0}, "374009d 0h ago"},
        {"9999-12-31T23:59:59Z", days{0}, "0m ago"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.created_at + " +" + std::to_string(duration_cast<milliseconds>(c.elapsed).count()) + "ms");
        // Each case is measured against base shifted by its elapsed time, so the year-1000 case
        // counts 374,009 days back from base.
        EXPECT_EQ(format_age(c.created_at, base + c.elapsed), c.expected);
    }
}

// Each text breaks the format once, through a missing part, a space for T, a date, time or offset
// out of range, an offset without a colon, an empty fraction, surrounding spaces, short fields or
// a doubled Z.
TEST(FormatAge, TextsThatAreNotRfc3339AreUnknownAge) {
    for (const char* text :
         {"", "n/a", "2024-05-01", "2024-05-01T10:00:00", "2024-05-01 10:00:00Z", "2024-02-30T10:00:00Z",
          "2024-13-01T10:00:00Z", "2024-05-01T24:00:00Z", "2024-05-01T10:60:00Z", "2024-05-01T10:00:00+0200",
          "2024-05-01T10:00:00+24:00", "2024-05-01T10:00:00.Z", "2024-05-01T10:00:00Z ", " 2024-05-01T10:00:00Z",
          "24-05-01T10:00:00Z", "2024-5-01T10:00:00Z", "2024-05-01T10:00:00ZZ"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(format_age(text, base), "unknown age");
    }
}

}  // namespace
