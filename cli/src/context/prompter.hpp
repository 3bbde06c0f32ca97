#pragma once
// The questions a command asks: one choice, several choices, yes or no. A
// run asks on the terminal; a test hands in a scripted prompter. Commands
// reach them through `Prompts`, which puts the output printed so far on
// screen before a prompt draws.

#include <cstddef>
#include <string_view>
#include <vector>

#include "context/output.hpp"
#include "util/command_error.hpp"

namespace zelk::context {

class Prompter {
  public:
    virtual ~Prompter() = default;
    virtual Result<std::size_t> select_one(std::string_view prompt, const std::vector<std::string>& items,
                                           std::size_t start_index) = 0;
    virtual Result<std::vector<std::size_t>> select_many(std::string_view prompt, const std::vector<std::string>& items,
                                                         const std::vector<bool>& marked) = 0;
    virtual Result<bool> confirm(std::string_view prompt, bool default_answer) = 0;
};

// The prompts of term/ on standard error and standard input.
class TerminalPrompter final : public Prompter {
  public:
    Result<std::size_t> select_one(std::string_view prompt, const std::vector<std::string>& items,
                                   std::size_t start_index) override;
    Result<std::vector<std::size_t>> select_many(std::string_view prompt, const std::vector<std::string>& items,
                                                 const std::vector<bool>& marked) override;
    Result<bool> confirm(std::string_view prompt, bool default_answer) override;
};

class Prompts {
  public:
    Prompts(Output& out, Prompter& prompter) : out_(out), prompter_(prompter) {}

    Result<std::size_t> select_one(std::string_view prompt, const std::vector<std::string>& items,
                                   std::size_t start_index = 0) {
        out_.flush();
        return prompter_.select_one(prompt, items, start_index);
    }
    Result<std::vector<std::size_t>> select_many(std::string_view prompt, const std::vector<std::string>& items,
                                                 const std::vector<bool>& marked = {}) {
        out_.flush();
        return prompter_.select_many(prompt, items, marked);
    }
    Result<bool> confirm(std::string_view prompt, bool default_answer) {
        out_.flush();
        return prompter_.confirm(prompt, default_answer);
    }

  private:
    Output& out_;
    Prompter& prompter_;
};

}  // namespace zelk::context
