#pragma once
// The switch of the debug records for one run: with ZELK_LOG=debug in the
// run's environment, every record of the logging facade (the time each
// platform call took, "GET /v2/projects took 153.27ms") is written to the
// run's standard error as one line "DEBUG <target>: <message>". Without it,
// or with any other value, the facade stays off as it starts, and nothing is
// formatted. Dispatch holds one for the length of a run.

#include "context/environment.hpp"
#include "context/error_output.hpp"

namespace zelk::context {

class DebugLog {
  public:
    DebugLog(const Environment& env, ErrorOutput& err);
    // The facade is off and without a sink again, for the next run in the
    // same process.
    ~DebugLog();
    DebugLog(const DebugLog&) = delete;
    DebugLog& operator=(const DebugLog&) = delete;

  private:
    bool on_ = false;
};

}  // namespace zelk::context
