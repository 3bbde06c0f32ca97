/*
 * Copies the process environment once into a list of NAME=value strings and looks names up by
 * scanning that list in order, so the first match wins.
 */
#include "context/environment.hpp"

extern char** environ;

namespace zelk::context {

Environment Environment::capture() {
    std::vector<std::string> entries;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) entries.emplace_back(*entry);
    return Environment(std::move(entries));
}

std::optional<std::string> Environment::get(std::string_view name) const {
    if (name.empty()) return std::nullopt;
    for (const auto& entry : entries_) {
        // The entry must be longer than the name for the '=' check to stay in range; "PATH"
        // matches "PATH=/bin" but not "PATHX=1".
        if (entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 && entry[name.size()] == '=') {
            return entry.substr(name.size() + 1);
        }
    }
    return std::nullopt;
}

}  // namespace zelk::context
