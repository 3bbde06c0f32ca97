#pragma once
// Timing records of the API operations: "<label> took <elapsed>" at debug
// level under the target "_zelk::api".  Nothing is measured or formatted
// unless the logging facade admits debug records.

#include <chrono>
#include <string>
#include <string_view>
#include <utility>

#include "api/duration_text.hpp"
#include "util/log.hpp"

namespace zelk::api {

inline constexpr std::string_view log_target = "_zelk::api";

using Instant = std::chrono::steady_clock::time_point;

inline Instant start_instant() { return std::chrono::steady_clock::now(); }

// `label()` gives the text in front of " took "; it is called only when the
// record is emitted.
template <class LabelFn>
void record_timing(Instant start, LabelFn&& label) {
    using util::log::Level;
    if (!util::log::enabled(Level::Debug)) return;
    auto elapsed = std::chrono::steady_clock::now() - start;
    if (elapsed < elapsed.zero()) elapsed = elapsed.zero();
    std::string message = std::forward<LabelFn>(label)();
    message += " took ";
    message += format_duration(std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed));
    util::log::emit(Level::Debug, log_target, message);
}

}  // namespace zelk::api
