#pragma once
// The limit on open file descriptors (RLIMIT_NOFILE), for commands that run
// many children at once.

#include <cstddef>
#include <optional>
#include <vector>

#include <sys/resource.h>

namespace zelk::util {

// Raises the soft limit to the hard limit while it lives, then puts the old
// soft limit back: the limit belongs to the whole process, which is the
// caller's interpreter and goes on after the run.
class RaisedDescriptorLimit {
  public:
    RaisedDescriptorLimit() noexcept;
    ~RaisedDescriptorLimit();
    RaisedDescriptorLimit(const RaisedDescriptorLimit&) = delete;
    RaisedDescriptorLimit& operator=(const RaisedDescriptorLimit&) = delete;

  private:
    std::optional<rlim_t> previous_soft_;
};

// The descriptors this process has open, or none when they cannot be
// listed (errno says why).
std::optional<std::vector<int>> open_descriptors();

// How many more descriptors this process may open under its soft limit,
// or none when there is no limit or the open ones cannot be counted.
std::optional<std::size_t> free_descriptors();

}  // namespace zelk::util
