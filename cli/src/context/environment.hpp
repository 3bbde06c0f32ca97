#pragma once
// The process environment as the run found it: read once when the run
// starts, so that nothing later depends on when a variable is looked up,
// and handed whole to the children a command starts.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelk::context {

class Environment {
  public:
    Environment() = default;
    // "NAME=value" entries; of two with one name the first counts, as for getenv.
    explicit Environment(std::vector<std::string> entries) : entries_(std::move(entries)) {}

    // A copy of this process's environment.
    static Environment capture();

    std::optional<std::string> get(std::string_view name) const;
    const std::vector<std::string>& entries() const { return entries_; }

  private:
    std::vector<std::string> entries_;
};

}  // namespace zelk::context
