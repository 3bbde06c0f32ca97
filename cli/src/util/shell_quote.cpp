#include "util/shell_quote.hpp"

namespace zelk::util {

namespace {

// Characters no POSIX shell gives a meaning in any position of an argument.
// "~" is not among them (tilde expansion at the start, and after "=" or ":"
// in bash), nor is anything outside ASCII (a multi-byte locale may read it
// differently).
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

}  // namespace

std::string shell_quote(std::string_view word) {
    bool plain = !word.empty();
    for (char c : word) plain = plain && literal(c);
    if (plain) return std::string(word);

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

PrintedCommand::PrintedCommand(std::initializer_list<std::string_view> words) {
    for (auto word : words) add(word);
}

PrintedCommand::PrintedCommand(const std::vector<std::string>& words) {
    for (const auto& word : words) add(word);
}

void PrintedCommand::add(std::string_view word) {
    if (!text_.empty()) text_ += ' ';
    text_ += shell_quote(word);
}

}  // namespace zelk::util
