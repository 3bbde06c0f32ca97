/*
 * Parses RFC 3339 date-times into UTC seconds and nanoseconds, and turns the time from one to a
 * wall-clock moment into a short age. Scanner reads fixed-width fields left to right, and any
 * failed check gives nullopt. parse_rfc3339 chains those reads, checks the ranges, converts the
 * calendar date with std::chrono and subtracts the offset. whole_seconds_between truncates the
 * difference toward zero, and format_age picks days, hours or minutes from that count.
 */
#include "output/age.hpp"

#include <fmt/format.h>

namespace zelk::output {

namespace {

// A forward-only reader over the fixed layout of an RFC 3339 date-time.
class Scanner {
  public:
    explicit Scanner(std::string_view text) noexcept : text_(text) {}

    // Exactly `count` ASCII digits as a number.
    std::optional<int> digits(std::size_t count) noexcept {
        // pos_ never passes the text's size, so the subtraction cannot wrap; four digits reach at
        // most 9999, far inside int.
        if (text_.size() - pos_ < count) return std::nullopt;
        int value = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const char c = text_[pos_ + i];
            if (c < '0' || c > '9') return std::nullopt;
            value = value * 10 + (c - '0');
        }
        pos_ += count;
        return value;
    }

    bool take(char expected) noexcept {
        if (pos_ < text_.size() && text_[pos_] == expected) {
            ++pos_;
            return true;
        }
        return false;
    }

    bool take_any_of(std::string_view choices) noexcept {
        if (pos_ < text_.size() && choices.find(text_[pos_]) != std::string_view::npos) {
            ++pos_;
            return true;
        }
        return false;
    }

    bool at_digit() const noexcept { return pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9'; }
    bool at_end() const noexcept { return pos_ == text_.size(); }
    char peek() const noexcept { return pos_ < text_.size() ? text_[pos_] : '\0'; }

    // One or more digits read as nanoseconds; digits past the ninth count for nothing.
    std::optional<std::uint32_t> fraction() noexcept {
        if (!at_digit()) return std::nullopt;
        std::uint32_t nanos = 0;
        // The first digit counts tenths of a second: ".5" gives 500000000 and ".123" gives
        // 123000000. After nine digits the scale has fallen to zero, so later digits add nothing.
        std::uint32_t scale = 100'000'000;
        while (at_digit()) {
            nanos += static_cast<std::uint32_t>(text_[pos_] - '0') * scale;
            scale /= 10;
            ++pos_;
        }
        return nanos;
    }

  private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

// Offset east of UTC in seconds, from "Z" or "+HH:MM" / "-HH:MM".
std::optional<std::int64_t> read_offset(Scanner& in) noexcept {
    if (in.take_any_of("Zz")) return 0;
    // The sign is read before take_any_of moves past it; a missing sign leaves '\0' here and fails
    // the take.
    const char sign = in.peek();
    if (!in.take_any_of("+-")) return std::nullopt;
    const auto hours = in.digits(2);
    if (!hours || !in.take(':')) return std::nullopt;
    const auto minutes = in.digits(2);
    if (!minutes || *hours > 23 || *minutes > 59) return std::nullopt;
    // "+05:30" gives 5*3600 + 30*60 = 19800 seconds east.
    const std::int64_t magnitude = *hours * 3600 + *minutes * 60;
    return sign == '-' ? -magnitude : magnitude;
}

}  // namespace

std::optional<UtcTimestamp> parse_rfc3339(std::string_view text) noexcept {
    Scanner in(text);
    const auto year = in.digits(4);
    if (!year || !in.take('-')) return std::nullopt;
    const auto month = in.digits(2);
    if (!month || !in.take('-')) return std::nullopt;
    const auto day = in.digits(2);
    // RFC 3339 lets the separator be written in lower case.
    if (!day || !in.take_any_of("Tt")) return std::nullopt;
    const auto hour = in.digits(2);
    if (!hour || !in.take(':')) return std::nullopt;
    const auto minute = in.digits(2);
    if (!minute || !in.take(':')) return std::nullopt;
    const auto second = in.digits(2);
    if (!second) return std::nullopt;
    std::uint32_t nanos = 0;
    if (in.take('.')) {
        const auto fraction = in.fraction();
        if (!fraction) return std::nullopt;
        nanos = *fraction;
    }
    const auto offset = read_offset(in);
    if (!offset || !in.at_end()) return std::nullopt;

    const std::chrono::year_month_day ymd{std::chrono::year{*year}, std::chrono::month{static_cast<unsigned>(*month)},
                                          std::chrono::day{static_cast<unsigned>(*day)}};
    // A leap second (:60) is a valid RFC 3339 time; it counts as the next second.
    if (!ymd.ok() || *hour > 23 || *minute > 59 || *second > 60) return std::nullopt;

    // Days since 1970-01-01, negative before it.
    const std::int64_t days = std::chrono::sys_days{ymd}.time_since_epoch().count();
    // Subtracting the offset moves local time to UTC: 12:00:00+02:00 becomes 10:00:00. A leap
    // second at :60 simply adds 60 and lands on the next minute's :00.
    const std::int64_t seconds = days * 86'400 + *hour * 3'600 + *minute * 60 + *second - *offset;
    return UtcTimestamp{seconds, nanos};
}

std::int64_t whole_seconds_between(UtcTimestamp earlier, std::chrono::system_clock::time_point later) noexcept {
    using namespace std::chrono;
    const auto since_epoch = duration_cast<nanoseconds>(later.time_since_epoch());
    auto later_seconds = duration_cast<seconds>(since_epoch);
    auto later_nanos = (since_epoch - later_seconds).count();
    // Before the epoch, duration_cast truncates toward zero and leaves a negative remainder;
    // borrowing a second keeps nanos in 0..999999999. For -1.5 s that gives -2 s and +500000000
    // ns.
    if (later_nanos < 0) {
        later_seconds -= seconds{1};
        later_nanos += 1'000'000'000;
    }
    std::int64_t whole = later_seconds.count() - earlier.seconds;
    const std::int64_t nanos = later_nanos - static_cast<std::int64_t>(earlier.nanoseconds);
    // Truncate toward zero: a part second against the sign gives back one second.
    if (whole > 0 && nanos < 0) --whole;
    if (whole < 0 && nanos > 0) ++whole;
    return whole;
}

std::string format_age(std::string_view created_at, std::chrono::system_clock::time_point now) {
    const auto created = parse_rfc3339(created_at);
    if (!created) return "unknown age";
    std::int64_t seconds = whole_seconds_between(*created, now);
    // A creation time in the future clamps to zero and reads "0m ago".
    if (seconds < 0) seconds = 0;
    const std::int64_t days = seconds / 86'400;
    const std::int64_t hours = (seconds / 3'600) % 24;
    const std::int64_t minutes = (seconds / 60) % 60;
    // 90061 seconds gives "1d 1h ago", 3700 gives "1h 1m ago", and 59 gives "0m ago".
    if (seconds >= 86'400) return fmt::format("{}d {}h ago", days, hours);
    if (hours > 0) return fmt::format("{}h {}m ago", hours, minutes);
    return fmt::format("{}m ago", minutes);
}

}  // namespace zelk::output
