#include "util/shell_quote.hpp"
#include "support/join.hpp"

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

std::string shell_join(const std::vector<std::string>& words) {
    std::vector<std::string> quoted;
    quoted.reserve(words.size());
    for (const auto& word : words) quoted.push_back(shell_quote(word));
    return quorvan::support::join(quoted, " ");
}

}  // namespace zelk::util
