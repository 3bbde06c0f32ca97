#pragma once
// Watches SIGINT, SIGTERM and SIGHUP for as long as a run lasts. The first
// delivery ends the process through `end_process_for_signal` (status 128 + the
// signal number; see `pick_signal` for several delivered together). Signals
// are never blocked: the handlers only write the signal number into a pipe
// that a watcher thread reads, so child processes inherit an ordinary signal
// mask.
//
// Runs that overlap (several Python threads calling `run`) share one watcher;
// the handlers that were in place before the first of them (Python's) are put
// back when the last one ends.

#include <vector>

namespace zelk::util {

class SignalWatch {
  public:
    // Installs the handlers and starts the watcher unless another run already
    // did. When a handler cannot be installed, says so on standard error and
    // leaves the signals as they were; the run goes on without the watcher.
    SignalWatch();
    // Stops the watcher quietly and restores the previous handlers when this
    // is the last watch of the process.
    ~SignalWatch();

    SignalWatch(const SignalWatch&) = delete;
    SignalWatch& operator=(const SignalWatch&) = delete;

    // Whether the signals are watched while this object lives.
    bool active() const noexcept { return active_; }

  private:
    bool active_ = false;
};

// The signal that ends the run when the signal numbers in `delivered` came in
// together: SIGINT, SIGTERM and SIGHUP are checked in that cyclic order from
// index `start` (0 to 2, drawn at random for every check), so that none of
// them always wins. 0 when none of them is among `delivered`.
int pick_signal(const std::vector<int>& delivered, unsigned start);

}  // namespace zelk::util
