#include <string>

#include <gtest/gtest.h>

#include "commands/kubernetes/kubeconfig/child_runs.hpp"
#include "support/text_excerpt.hpp"

namespace zelk::commands::kubernetes {
namespace {

std::string said(std::string stderr_bytes) {
    util::ProcessOutput output;
    output.stderr_bytes = std::move(stderr_bytes);
    return child_error_text(output);
}

// A child's complaint is shown whole up to the limit, counted in bytes of its
// shown form, and past it cut before the first unit that would cross it: an
// escape, the UTF-16 pair of one escaped character, a character of several
// bytes.
TEST(KubeconfigChildErrorText, CutBetweenUnitsOfTheShownForm) {
    constexpr std::size_t limit = quorvan::support::shown_text_limit;
    const std::string tail(1000, 't');
    const auto fill = [](std::size_t bytes) { return std::string(bytes, 'x'); };
    struct Case {
        const char* name;
        std::string stderr_bytes;
        std::string expected;
    } const cases[] = {
        {"short, escaped", "bad\x1b[2Jkey\r\nline\tend\n", "bad\\x1b[2Jkey\nline\tend\n"},
        {"exactly the limit", fill(limit - 4) + "\x07", fill(limit - 4) + "\\x07"},
        {"an escape across the limit", fill(limit - 2) + "\x1b" + tail, fill(limit - 2) + "... (1004 more bytes)"},
        {"a pair across the limit", fill(limit - 8) + "\xf3\xa0\x80\x81" + tail,
         fill(limit - 8) + "... (1012 more bytes)"},
        {"a character across the limit", fill(limit - 1) + "\xc3\xa9" + tail,
         fill(limit - 1) + "... (1002 more bytes)"},
        {"a backslash of the text before digits", fill(limit - 3) + "\\x41" + tail,
         fill(limit - 3) + "... (1004 more bytes)"},
        {"escapes far past the limit counted as shown", fill(limit) + std::string(10, '\x7f'),
         fill(limit) + "... (40 more bytes)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(said(c.stderr_bytes), c.expected) << c.name;
    }
}

}  // namespace
}  // namespace zelk::commands::kubernetes
