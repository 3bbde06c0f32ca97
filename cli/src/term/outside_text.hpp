#pragma once
// Text that comes from outside zelk (the platform's names, regions, FIDs and
// hosts; what `ssh` and `kubectl` say on failure) made safe to show on a
// terminal: every control character is written as a visible escape, so such
// text can never move the cursor, retitle the window, set the clipboard or
// clear the screen. Applied where outside text enters displayed text; zelk's
// own colour codes are added around it afterwards and stay. --json documents
// do not go through here (their writer escapes), nor the output of a command
// the user runs on the nodes (that is the user's own).

#include <string>
#include <string_view>
#include <vector>

namespace zelk::term {

// C0 controls and DEL as "\x1b", "\x7f"...; C1 controls (U+0080 to U+009F)
// as "\u009b"...; each byte that is not part of well-formed UTF-8 as
// "\xff" (a terminal may read a lone 0x9b as a control). Everything else,
// backslashes included, stays as it is, so the result passed through again
// is unchanged.
std::string visible(std::string_view text);

// As `visible`, but line breaks ("\n", and "\r\n" taken as one) and tabs
// stay: for text of several lines, such as a program's error output.
std::string visible_lines(std::string_view text);

// `visible` of each word, in order: for command lines shown to the user.
std::vector<std::string> visible_words(const std::vector<std::string>& words);

}  // namespace zelk::term
