#pragma once
// The logging facade: records with a level, a target and a message go to
// one installed sink, when the global maximum level admits them.  The
// maximum starts at Off, so a normal run formats and prints no record; a
// run with ZELK_LOG=debug installs a sink on standard error for its length
// (context/debug_log.hpp).  Callers test `enabled(level)` before they
// format anything.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

namespace zelk::util::log {

enum class Level { Off = 0, Error, Warn, Info, Debug, Trace };

struct Record {
    Level level;
    std::string_view target;
    std::string_view message;
};

using Sink = std::function<void(const Record&)>;

namespace detail {
inline std::atomic<Level> max_level{Level::Off};
inline std::mutex sink_mutex;
inline std::shared_ptr<const Sink> sink;
}  // namespace detail

inline Level max_level() noexcept { return detail::max_level.load(std::memory_order_relaxed); }
inline void set_max_level(Level level) noexcept { detail::max_level.store(level, std::memory_order_relaxed); }

// One comparison: whether a record of this level would be emitted.
inline bool enabled(Level level) noexcept {
    return level != Level::Off && static_cast<int>(level) <= static_cast<int>(max_level());
}

// Installs the sink (an empty one removes it).  Only the run's DebugLog and
// tests do.
inline void set_sink(Sink new_sink) {
    std::lock_guard lock(detail::sink_mutex);
    detail::sink = new_sink ? std::make_shared<const Sink>(std::move(new_sink)) : nullptr;
}

inline void emit(Level level, std::string_view target, std::string_view message) {
    if (!enabled(level)) return;
    std::shared_ptr<const Sink> current;
    {
        std::lock_guard lock(detail::sink_mutex);
        current = detail::sink;
    }
    if (current) (*current)(Record{level, target, message});
}

}  // namespace zelk::util::log
