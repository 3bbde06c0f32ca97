#pragma once
// The user's home directory as the Kubernetes commands need it: for the
// default kubeconfig path and for the SSH key search.

#include <optional>
#include <string>

#include "util/command_error.hpp"

namespace zelk::commands::kubernetes {

// `home` is the value of HOME, empty when it is unset. Fails with "HOME
// environment variable not set" (over the lookup error) when it is unset or
// not valid UTF-8.
Result<std::string> home_directory(const std::optional<std::string>& home);

}  // namespace zelk::commands::kubernetes
