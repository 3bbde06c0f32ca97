#pragma once
// Everything a command shows on standard error: warnings, failures it
// reports and carries on past, the lines of children's own errors. Each
// write goes out at once, after what standard output holds so far, so that
// the two streams read in the order they were written where they meet (a
// terminal, one file). A reader of standard error that has gone is let
// pass: a warning nobody can read is no reason to end the run.

#include <string>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "context/output.hpp"

namespace zelk::context {

class ErrorOutput {
  public:
    ErrorOutput(Output& out, OutputSink& sink) : out_(out), sink_(sink) {}
    ErrorOutput(const ErrorOutput&) = delete;
    ErrorOutput& operator=(const ErrorOutput&) = delete;

    template <class... Args>
    void print(fmt::format_string<Args...> format, Args&&... args) {
        write(fmt::format(format, std::forward<Args>(args)...));
    }
    // Throws OutputClosed only when standard output, flushed first, has gone.
    void write(std::string_view text);

  private:
    Output& out_;
    OutputSink& sink_;
};

}  // namespace zelk::context
