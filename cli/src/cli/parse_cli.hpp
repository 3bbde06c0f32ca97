#pragma once

#include <string>
#include <vector>

#include <tl/expected.hpp>

#include "cli/records.hpp"

namespace zelk::cli {

// The one entry of the command line: program name first, as the caller passed it.
tl::expected<Cli, ParseError> parse_cli(const std::vector<std::string>& args);

}  // namespace zelk::cli
