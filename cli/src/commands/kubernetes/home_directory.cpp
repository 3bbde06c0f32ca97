/*
 * Checks a HOME value the caller has already read: an unset or non-UTF-8 value becomes a command
 * error, and any other value is returned unchanged.
 */
#include "commands/kubernetes/home_directory.hpp"

#include "support/utf8.hpp"

namespace zelk::commands::kubernetes {

Result<std::string> home_directory(const std::optional<std::string>& home) {
    if (!home)
        return tl::unexpected(
            CommandError("environment variable not found").context("HOME environment variable not set"));
    if (!quorvan::support::is_valid_utf8(*home))
        return tl::unexpected(
            CommandError("environment variable was not valid unicode").context("HOME environment variable not set"));
    return *home;
}

}  // namespace zelk::commands::kubernetes
