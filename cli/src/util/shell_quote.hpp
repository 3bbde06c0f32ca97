#pragma once
// Command lines printed for the user to paste into a shell: a POSIX sh, or
// the bash, zsh or fish the user logs in with, interactive. Each word that a
// shell would read differently (split, expand, redirect, glob, take from the
// history, ...) is put in single quotes, a quote or a backslash inside
// written outside them, escaped ('it'\''s', 'a'\\'b'), since fish reads those
// two as escapes even inside single quotes; a word made only of characters
// that every such shell takes literally prints as it is, so ordinary lines
// look the same as unquoted ones.

#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

namespace zelk::util {

// One word, quoted when a shell would not read it back as this same word.
std::string shell_quote(std::string_view word);

// A command line that zelk prints for the user to run ("kubectl config
// use-context quorvan:dev", "mkdir -m 700 /home/u/.kube"). It is made from
// its words alone, each quoted by shell_quote and joined by single spaces,
// and the printing sites take this type rather than a text: a suggestion
// cannot be put together from raw text with a platform's name or a path
// pasted in, which a shell would then read as more than that word.
//
// A shell hands the program the words back, and the program reads them in
// turn: a bid called "--help" or a folder called "-p" would be taken for an
// option. So a suggestion names the program's own words (its name, its
// subcommands, its options with their values) apart from its operands (a
// bid's name, a folder), and when an operand begins with "-", "--" goes
// before the operands ("zelk ssh -- -p", "mkdir -m 700 -- -p"), which zelk,
// mkdir, chmod and kubectl all take as the end of the options. Otherwise the
// line is the words alone.
class PrintedCommand {
  public:
    PrintedCommand(const std::vector<std::string>& program, const std::vector<std::string>& operands);

    // The argument vector of a child zelk starts itself, word for word
    // ("ssh ubuntu@host ls"): what the user pastes runs exactly what zelk
    // would have run, so nothing is added to it here.
    static PrintedCommand as_run(const std::vector<std::string>& argv);

    const std::string& text() const { return text_; }

  private:
    PrintedCommand() = default;

    void add(std::string_view word);

    std::string text_;
};

}  // namespace zelk::util

template <>
struct fmt::formatter<zelk::util::PrintedCommand> : fmt::formatter<std::string_view> {
    template <typename FormatContext>
    auto format(const zelk::util::PrintedCommand& command, FormatContext& ctx) const {
        return fmt::formatter<std::string_view>::format(command.text(), ctx);
    }
};
