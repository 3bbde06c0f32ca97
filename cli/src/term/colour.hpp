#pragma once
// ANSI SGR helpers. Every coloured word is written as the escape, the text and
// the reset, unconditionally: callers decide whether a text is coloured.

#include <string>
#include <string_view>

namespace zelk::term {

inline constexpr std::string_view reset_attributes = "\x1b[0m";
inline constexpr std::string_view hide_cursor = "\x1b[?25l";
inline constexpr std::string_view show_cursor = "\x1b[?25h";
inline constexpr std::string_view clear_line = "\r\x1b[2K";
// Carriage return then erase to the end of the line: the progress-line rewind.
inline constexpr std::string_view rewind_line = "\r\x1b[K";

// SGR codes by name.
inline constexpr std::string_view sgr_bold = "1";
inline constexpr std::string_view sgr_dimmed = "2";
inline constexpr std::string_view sgr_red = "31";
inline constexpr std::string_view sgr_green = "32";
inline constexpr std::string_view sgr_yellow = "33";
inline constexpr std::string_view sgr_magenta = "35";
inline constexpr std::string_view sgr_grey = "90";

// "\x1b[{code}m{text}\x1b[0m".
std::string paint(std::string_view text, std::string_view sgr_code);

inline std::string red(std::string_view text) { return paint(text, sgr_red); }
inline std::string green(std::string_view text) { return paint(text, sgr_green); }
inline std::string yellow(std::string_view text) { return paint(text, sgr_yellow); }
inline std::string magenta(std::string_view text) { return paint(text, sgr_magenta); }
inline std::string grey(std::string_view text) { return paint(text, sgr_grey); }
inline std::string bold(std::string_view text) { return paint(text, sgr_bold); }
inline std::string dimmed(std::string_view text) { return paint(text, sgr_dimmed); }

}  // namespace zelk::term
