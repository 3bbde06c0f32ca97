#include "util/shell_quote.hpp"

#include <algorithm>

namespace zelk::util {

namespace {

// Characters no POSIX shell, nor an interactive bash or zsh, gives a meaning
// in any position of an argument. "~" is not among them (tilde expansion at
// the start, and after "=" or ":" in bash), nor "!" and "^" (history), nor
// "#" (a comment, or zsh's extended glob), nor anything outside ASCII (a
// multi-byte locale may read it differently).
bool literal(char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    switch (c) {
        case '@':
        case '%':
        case '+':
        case '=':
        case ':':
        case ',':
        case '.':
        case '/':
        case '-':
        case '_':
            return true;
        default:
            return false;
    }
}

// zsh reads a word that begins with "=" as the path of the command it names
// ("=ls" is "/usr/bin/ls"); with MAGIC_EQUAL_SUBST set it does the same to
// an "=" that begins the value of "name=value" or follows a ":" in it. An "="
// at the start, after another "=" or after a ":" covers every such place.
bool expands_in_zsh(std::string_view word, std::size_t i) {
    return word[i] == '=' && (i == 0 || word[i - 1] == '=' || word[i - 1] == ':');
}

bool plain(std::string_view word) {
    if (word.empty()) return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (!literal(word[i]) || expands_in_zsh(word, i)) return false;
    }
    return true;
}

bool taken_for_option(std::string_view word) { return word.starts_with('-'); }

}  // namespace

std::string shell_quote(std::string_view word) {
    if (plain(word)) return std::string(word);

    std::string quoted = "'";
    for (char c : word) {
        if (c == '\'') {
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    quoted += '\'';
    return quoted;
}

PrintedCommand::PrintedCommand(const std::vector<std::string>& program, const std::vector<std::string>& operands) {
    for (const auto& word : program) add(word);
    if (std::any_of(operands.begin(), operands.end(), [](const std::string& word) { return taken_for_option(word); }))
        add("--");
    for (const auto& word : operands) add(word);
}

PrintedCommand PrintedCommand::as_run(const std::vector<std::string>& argv) {
    PrintedCommand command;
    for (const auto& word : argv) command.add(word);
    return command;
}

void PrintedCommand::add(std::string_view word) {
    if (!text_.empty()) text_ += ' ';
    text_ += shell_quote(word);
}

}  // namespace zelk::util
