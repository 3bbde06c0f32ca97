#pragma once
// Text that comes from outside zelk (the platform's names, regions, FIDs and
// hosts; what `ssh` and `kubectl` say on failure) made safe to show on a
// terminal: every control character is written as a visible escape, so such
// text can never move the cursor, retitle the window, set the clipboard or
// clear the screen, nor reorder what a table shows. Applied where outside
// text enters displayed text; zelk's own colour codes are added around it
// afterwards and stay. --json documents go through `visible_json` after their
// writer, not `visible`; the output of a command the user runs on the nodes
// goes through none of them (that is the user's own).

#include <string>
#include <string_view>
#include <vector>

namespace zelk::term {

// What a terminal acts on instead of showing, and so what is escaped: the C0
// controls, DEL, the C1 controls, and the bidirectional embeddings and
// overrides (U+202A to U+202E) and isolates (U+2066 to U+2069), which
// reorder the text around them.
//
// C0 controls and DEL as "\x1b", "\x7f"...; C1 controls (U+0080 to U+009F)
// and the bidirectional controls as "\u009b", "\u202e"...; each byte that is
// not part of well-formed UTF-8 as "\xff" (a terminal may read a lone 0x9b
// as a control). Everything else, backslashes included, stays as it is, so
// the result passed through again is unchanged.
std::string visible(std::string_view text);

// As `visible`, but line breaks ("\n", and "\r\n" taken as one) and tabs
// stay: for text of several lines, such as a program's error output.
std::string visible_lines(std::string_view text);

// A JSON document's text with DEL, the C1 and the bidirectional controls
// as "\u007f", "\u202e"...: JSON allows them raw in strings, but a terminal
// showing the document acts on them. The C0 controls stay: the writer has
// escaped those inside strings, and outside them they are the layout. Only
// strings hold anything but ASCII, so the escapes read back as the same
// characters.
std::string visible_json(std::string_view document);

// `visible` of each word, in order: for command lines shown to the user.
std::vector<std::string> visible_words(const std::vector<std::string>& words);

}  // namespace zelk::term
