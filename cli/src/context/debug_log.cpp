#include "context/debug_log.hpp"

#include <array>
#include <cstddef>
#include <string_view>

#include "term/outside_text.hpp"
#include "util/log.hpp"

namespace zelk::context {

namespace {

// Indexed by util::log::Level, Off to Trace.
constexpr std::array<std::string_view, 6> kLevelNames{"OFF", "ERROR", "WARN", "INFO", "DEBUG", "TRACE"};
static_assert(static_cast<std::size_t>(util::log::Level::Trace) + 1 == kLevelNames.size());

}  // namespace

DebugLog::DebugLog(const Environment& env, ErrorOutput& err) {
    if (env.get("ZELK_LOG") != "debug") return;
    on_ = true;
    util::log::set_sink([&err](const util::log::Record& record) {
        // A label holds names as the user or the platform gave them: shown
        // with visible escapes, like all outside text.
        err.print("{} {}: {}\n", kLevelNames[static_cast<std::size_t>(record.level)], record.target,
                  term::visible(record.message));
    });
    util::log::set_max_level(util::log::Level::Debug);
}

DebugLog::~DebugLog() {
    if (!on_) return;
    util::log::set_max_level(util::log::Level::Off);
    util::log::set_sink({});
}

}  // namespace zelk::context
