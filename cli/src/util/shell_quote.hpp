#pragma once
// Command lines printed for the user to paste into a POSIX shell. Each word
// that a shell would read differently (split, expand, redirect, glob, ...) is
// put in single quotes, a quote inside becoming '\''; a word made only of
// characters that every shell takes literally prints as it is, so ordinary
// lines look the same as unquoted ones.

#include <string>
#include <string_view>
#include <vector>

namespace zelk::util {

// One word, quoted when a shell would not read it back as this same word.
std::string shell_quote(std::string_view word);

// The words quoted one by one and joined by single spaces.
std::string shell_join(const std::vector<std::string>& words);

}  // namespace zelk::util
