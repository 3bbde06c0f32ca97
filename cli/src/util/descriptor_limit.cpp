/*
 * Raises the process's soft RLIMIT_NOFILE to its hard limit while a RaisedDescriptorLimit lives.
 * It remembers the old soft limit only when the raise succeeded. free_descriptors subtracts the
 * open descriptors, listed from /proc/self/fd, from the soft limit.
 */
#include "util/descriptor_limit.hpp"

#include <cerrno>
#include <cstdlib>

#include <dirent.h>

namespace zelk::util {

RaisedDescriptorLimit::RaisedDescriptorLimit() noexcept {
    rlimit limit{};
    // If the limit cannot be read or is already at the hard limit, previous_soft_ stays empty and
    // the destructor does nothing.
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max) return;
    const rlim_t soft = limit.rlim_cur;
    limit.rlim_cur = limit.rlim_max;
    // A hard limit the kernel does not allow as a soft one stays unused.
    if (::setrlimit(RLIMIT_NOFILE, &limit) == 0) previous_soft_ = soft;
}

RaisedDescriptorLimit::~RaisedDescriptorLimit() {
    if (!previous_soft_) return;
    rlimit limit{};
    // The limit is read again so that the restore keeps whatever hard limit is now in force.
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
    limit.rlim_cur = *previous_soft_;
    ::setrlimit(RLIMIT_NOFILE, &limit);
}

std::optional<std::vector<int>> open_descriptors() {
    DIR* dir = ::opendir("/proc/self/fd");
    if (dir == nullptr) return std::nullopt;
    // This is the descriptor opendir holds for the listing, so it is left out of the count.
    const int own = ::dirfd(dir);
    std::vector<int> fds;
    while (const dirent* entry = ::readdir(dir)) {
        char* end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        // "." and ".." fail the parse because strtol consumes nothing from them.
        if (end != entry->d_name && *end == '\0' && fd != own) fds.push_back(static_cast<int>(fd));
    }
    ::closedir(dir);
    return fds;
}

std::optional<std::size_t> free_descriptors() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return std::nullopt;
    const auto open = open_descriptors();
    if (!open) {
        // Failing for lack of a descriptor means none are free.
        if (errno == EMFILE) return 0;
        return std::nullopt;
    }
    const auto soft = static_cast<std::size_t>(limit.rlim_cur);
    // For example, a soft limit of 1024 with 1030 open descriptors gives 0 instead of wrapping
    // around.
    return soft > open->size() ? soft - open->size() : 0;
}

}  // namespace zelk::util
