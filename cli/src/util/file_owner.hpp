#pragma once
// The user and group a file keeps when a new one replaces it. A run with
// more rights than the file's owner (root, with the owner's HOME) must not
// leave the owner a file that is no longer theirs.

#include <sys/stat.h>
#include <sys/types.h>

#include "util/command_error.hpp"

namespace zelk::util {

struct FileOwner {
    uid_t user = 0;
    gid_t group = 0;
    friend bool operator==(const FileOwner&, const FileOwner&) = default;
};

FileOwner owner_of(const struct stat& info);

// Gives the open file that user and group, where they differ from its own.
// Failing to give the user fails (the system's text): a file given to the
// wrong user is what this guards against. A group this process may not
// give, to a file whose user is already right, is left as created: that is
// an ordinary user replacing their own file whose group they are not in.
Result<void> give_owner(int fd, const FileOwner& owner);

}  // namespace zelk::util
