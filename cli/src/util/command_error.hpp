#pragma once
// The error value of the command layer: one outermost message shown to the
// user, with the messages it wraps kept (outermost first) but never printed.

#include <string>
#include <utility>
#include <vector>

#include <tl/expected.hpp>

namespace zelk {

class CommandError {
  public:
    explicit CommandError(std::string message) : message_(std::move(message)) {}
    CommandError(std::string message, std::vector<std::string> chain)
        : message_(std::move(message)), chain_(std::move(chain)) {}

    CommandError(CommandError&&) noexcept = default;
    CommandError& operator=(CommandError&&) noexcept = default;
    CommandError(const CommandError&) = delete;
    CommandError& operator=(const CommandError&) = delete;

    // Wraps this error in a context message, which becomes the text shown.
    [[nodiscard]] CommandError context(std::string outer) && {
        std::vector<std::string> chain;
        chain.reserve(chain_.size() + 1);
        chain.push_back(std::move(message_));
        for (auto& m : chain_) chain.push_back(std::move(m));
        return CommandError(std::move(outer), std::move(chain));
    }

    const std::string& message() const noexcept { return message_; }
    const std::vector<std::string>& chain() const noexcept { return chain_; }

  private:
    std::string message_;
    std::vector<std::string> chain_;
};

template <class T>
using Result = tl::expected<T, CommandError>;

inline tl::unexpected<CommandError> fail(std::string message) {
    return tl::unexpected<CommandError>(CommandError(std::move(message)));
}

}  // namespace zelk
