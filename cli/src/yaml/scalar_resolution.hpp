#pragma once
// How the text of a plain scalar resolves (YAML 1.2 core schema), the
// numbers it stands for, and which strings must be quoted so that no
// reader, the older YAML 1.1 resolvers included, takes them for anything
// but a string.

#include <optional>
#include <string>

#include "yaml/value.hpp"

namespace zelk::yaml {

// How a plain scalar of this text resolves.
Kind resolve_plain_scalar(const std::string& text);

// Whether `text` written plain would read back as anything but this string,
// also under the older YAML rules that kubectl's reader follows (yes/no,
// on/off, 0123, 1_000, ...). Such strings must be quoted.
bool plain_text_changes_meaning(const std::string& text);

// Value of a core-schema integer text; nothing when it does not fit.
std::optional<__int128> core_int_value(const std::string& text);

// Value of a core-schema float text (.inf, .nan and their signs included).
double core_float_value(const std::string& text);

}  // namespace zelk::yaml
