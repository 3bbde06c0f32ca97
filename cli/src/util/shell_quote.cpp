#include "util/shell_quote.hpp"

#include <algorithm>

namespace zelk::util {

namespace {

// Characters that no POSIX shell, nor an interactive bash, zsh or fish, gives
// a meaning inside an argument; two of them only where the word starts or at
// a few places in it (below). "~" is not among them (tilde expansion at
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

// fish reads a word that begins with "%" as a process expansion ("%self" is
// its own process id; older versions also took jobs and process names).
bool expands_in_fish(std::string_view word, std::size_t i) { return i == 0 && word[i] == '%'; }

bool plain(std::string_view word) {
    if (word.empty()) return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (!literal(word[i]) || expands_in_zsh(word, i) || expands_in_fish(word, i)) return false;
    }
    return true;
}

// fish takes a backslash before a quote or a backslash inside single quotes
// as an escape, where the other shells take every byte there literally.
// Written outside the quotes as \' and \\, both read alike everywhere.
bool written_outside_quotes(char c) { return c == '\'' || c == '\\'; }

bool taken_for_option(std::string_view word) { return word.starts_with('-'); }

}  // namespace

std::string shell_quote(std::string_view word) {
    if (plain(word)) return std::string(word);

    // The word in quotes, each quote or backslash closing them for its
    // escaped self: "it's" is 'it'\''s', as sh, bash and zsh lines always
    // were. Every quoted run keeps its quotes, an empty one too, so no run is
    // closed and the next opened with nothing between them, where zsh with
    // RC_QUOTES would read the two quotes as one.
    std::string quoted = "'";
    for (char c : word) {
        if (written_outside_quotes(c)) {
            quoted += '\'';
            quoted += '\\';
            quoted += c;
            quoted += '\'';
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
