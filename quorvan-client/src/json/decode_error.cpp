/*
 * Formats a decode error as its message followed by line and column.
 */
#include "json/decode_error.hpp"

#include <fmt/format.h>

namespace quorvan::json {

std::string describe(const DecodeError& error) {
    return fmt::format("{} at line {} column {}", error.message, error.line, error.column);
}

}  // namespace quorvan::json
