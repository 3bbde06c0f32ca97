#pragma once
// Text that comes from outside zelk (the platform's names, regions, FIDs and
// hosts; what `ssh` and `kubectl` say on failure) made safe to show on a
// terminal: every control character, and every character that draws
// nothing, is written as a visible escape, so such text can never move the
// cursor, retitle the window, set the clipboard or clear the screen, nor
// reorder what a table shows, and two names that differ only in a hidden
// character look different. Applied where outside text enters displayed
// text; zelk's own colour codes are added around it afterwards and stay.
// --json documents go through `visible_json` after their writer, not
// `visible`; the output of a command the user runs on the nodes goes
// through none of them (that is the user's own).

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "util/shell_quote.hpp"
#include "util/text_writer.hpp"

namespace zelk::term {

// What is escaped: the C0 controls, DEL and the C1 controls, which a
// terminal acts on; and what ICU classes as a format character (the
// bidirectional controls among them, which reorder the text around them;
// zero-width characters; the byte order mark; the tag characters), as a
// line or paragraph separator (U+2028, U+2029) or as a default-ignorable
// code point (the variation selectors, the Hangul fillers...); the code
// points ICU classes as unassigned (the noncharacters U+FDD0 to U+FDEF and
// every U+xFFFE and U+xFFFF among them) or as private use; and the blank
// braille pattern U+2800. The few of these that a terminal draws (the soft
// hyphen, the Arabic number signs, an icon a font puts in the private use
// area) are escaped too: the class decides, not the font. The joiner and the
// variation selectors are escaped inside emoji sequences as well. Spaces,
// however wide, are left as they are: they take a column.
//
// C0 controls and DEL as "\x1b", "\x7f"...; the others as "\u009b",
// "\u202e"..., those beyond the BMP as their UTF-16 pair ("\udb40\udc01"
// for U+E0001), as JSON writes them; each byte that is not part of
// well-formed UTF-8 as "\xff" (a terminal may read a lone 0x9b as a
// control). Everything else, backslashes included, stays as it is, so the
// result passed through again is unchanged.
std::string visible(std::string_view text);

// As `visible`, but line breaks ("\n", and "\r\n" taken as one) and tabs
// stay: for text of several lines, such as a program's error output.
std::string visible_lines(std::string_view text);

// Where the unit of a shown text (one escape, a UTF-16 pair of escapes for
// one character, or one character) that begins at `pos` ends: an excerpt
// of the text cut between units shows no part of an escape. A backslash of
// the text itself before such digits reads as an escape here too, which
// keeps it whole along with them.
std::size_t visible_unit_end(std::string_view shown, std::size_t pos) noexcept;

// `visible(text)` and `visible_lines(text)` written a block at a time, for
// outside text that may be long: escapes make a text up to four times its
// length (a name of DEL characters), and it is never held whole.
void write_visible(util::TextWriter& out, std::string_view text);
void write_visible_lines(util::TextWriter& out, std::string_view text);

// The display width of `visible(text)`, without making it.
std::size_t visible_width(std::string_view text);

// Whether `visible(text)` is `text` itself, without making it: a name that
// must be shown as it is can be checked whatever its length.
bool shown_as_is(std::string_view text);

// A JSON document's text with DEL, the C1 controls and the hidden
// characters above written as JSON's "\u007f", "\u200b", "\udb40\udc01"...:
// JSON allows them raw in strings, but a terminal showing the document acts
// on them or hides them. The C0 controls stay: the writer has escaped those
// inside strings, and outside them they are the layout. Only strings hold
// anything but ASCII, so the escapes read back as the same characters.
std::string visible_json(std::string_view document);

// `visible` of each word, in order: for lists of names shown to the user.
std::vector<std::string> visible_words(const std::vector<std::string>& words);

// A command line for the user to run, from the program's own words and its
// operands (see util::PrintedCommand): each made visible, then quoted for a
// shell, so that the line on screen is the line pasted.
util::PrintedCommand visible_command(const std::vector<std::string>& program, const std::vector<std::string>& operands);

// The argument vector of a child zelk starts, made visible and quoted the
// same way, word for word (util::PrintedCommand::as_run).
util::PrintedCommand visible_command_as_run(const std::vector<std::string>& argv);

}  // namespace zelk::term
