#pragma once
// The elapsed-time text of timing records: two decimals and a unit, such as
// "1.25s", "245.53ms", "12.00µs" or "0.00ns".

#include <chrono>
#include <string>

namespace zelk::platform_access {

std::string format_duration(std::chrono::nanoseconds elapsed);

}  // namespace zelk::platform_access
