#pragma once
// How the kubeconfig's steps run ssh and kubectl: captured, with nothing on
// standard input, and their complaints kept to visible lines.

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "util/command_error.hpp"
#include "util/process.hpp"

namespace zelk::commands::kubernetes {

// A captured run of `argv` with an empty standard input.
Result<util::ProcessOutput> run_captured(std::vector<std::string> argv,
                                         std::optional<std::vector<std::string>> environment = std::nullopt,
                                         std::optional<std::size_t> capture_limit = std::nullopt,
                                         std::optional<std::chrono::milliseconds> silence_limit = std::nullopt);

// What the program said, kept to its lines and cut to an excerpt of
// `shown_text_limit` bytes: the cluster's side of `ssh` and a fetched file's
// contents reach kubectl's messages.
std::string child_error_text(const util::ProcessOutput& output);

}  // namespace zelk::commands::kubernetes
