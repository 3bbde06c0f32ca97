#include "context/debug_log.hpp"

#include <string>

#include "term/outside_text.hpp"
#include "util/log.hpp"

namespace zelk::context {

namespace {

const char* level_name(util::log::Level level) {
    switch (level) {
        case util::log::Level::Off:
            return "OFF";
        case util::log::Level::Error:
            return "ERROR";
        case util::log::Level::Warn:
            return "WARN";
        case util::log::Level::Info:
            return "INFO";
        case util::log::Level::Debug:
            return "DEBUG";
        case util::log::Level::Trace:
            return "TRACE";
    }
    return "";
}

}  // namespace

DebugLog::DebugLog(const Environment& env, ErrorOutput& err) {
    if (env.get("ZELK_LOG") != "debug") return;
    on_ = true;
    util::log::set_sink([&err](const util::log::Record& record) {
        // A label holds names as the user or the platform gave them: shown
        // with visible escapes, like all outside text.
        std::string line = level_name(record.level);
        line += ' ';
        line += record.target;
        line += ": ";
        line += term::visible(record.message);
        line += '\n';
        err.write(line);
    });
    util::log::set_max_level(util::log::Level::Debug);
}

DebugLog::~DebugLog() {
    if (!on_) return;
    util::log::set_max_level(util::log::Level::Off);
    util::log::set_sink({});
}

}  // namespace zelk::context
