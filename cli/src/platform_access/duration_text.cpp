#include "platform_access/duration_text.hpp"

#include <cstdint>

namespace zelk::platform_access {

// The unit is chosen from the unrounded value and never changes after
// rounding: 999.996 ms reads "1000.00ms".  Rounding is half up on the digits
// after the second decimal.
std::string format_duration(std::chrono::nanoseconds elapsed) {
    if (elapsed.count() < 0) elapsed = std::chrono::nanoseconds::zero();
    const std::uint64_t total = static_cast<std::uint64_t>(elapsed.count());
    const std::uint64_t seconds = total / 1'000'000'000;
    const std::uint64_t nanos = total % 1'000'000'000;

    std::uint64_t whole;
    std::uint64_t fraction;  // numerator over `scale`
    std::uint64_t scale;
    const char* unit;
    if (seconds > 0) {
        whole = seconds, fraction = nanos, scale = 1'000'000'000, unit = "s";
    } else if (nanos >= 1'000'000) {
        whole = nanos / 1'000'000, fraction = nanos % 1'000'000, scale = 1'000'000, unit = "ms";
    } else if (nanos >= 1'000) {
        whole = nanos / 1'000, fraction = nanos % 1'000, scale = 1'000, unit = "\xC2\xB5s";
    } else {
        whole = nanos, fraction = 0, scale = 1, unit = "ns";
    }
    // Hundredths, rounded half up.
    std::uint64_t hundredths = (fraction * 100 + scale / 2) / scale;
    if (hundredths >= 100) {
        whole += 1;
        hundredths -= 100;
    }
    std::string out = std::to_string(whole);
    out += '.';
    out += static_cast<char>('0' + hundredths / 10);
    out += static_cast<char>('0' + hundredths % 10);
    out += unit;
    return out;
}

}  // namespace zelk::platform_access
