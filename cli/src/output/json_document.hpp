#pragma once
// How every --json document is written: two-space indent, keys in ascending
// byte order (nlohmann's default object is an ordered map by key), non-ASCII
// written as is, except the characters a terminal would act on or that draw
// nothing (DEL, the C1 controls, format characters such as the bidirectional
// controls and U+200B, U+2028 and U+2029, the default-ignorable code
// points, unassigned code points and noncharacters, private-use characters,
// the blank braille pattern U+2800), which are written as \u escapes
// (beyond the BMP as the UTF-16 pair), so the parsed document is the same
// (see term::visible_json).
//
// The text is written as the serialiser makes it, a block at a time with
// its escapes, never held whole: escapes can make it six times what its
// strings hold.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "util/command_error.hpp"
#include "util/text_writer.hpp"

namespace zelk::output {

// Writes the document text followed by one newline. A document that cannot
// be written (a string that is not UTF-8) gives the serialiser's error, and
// nothing of it is written.
Result<void> write_json_document(util::TextWriter& out, const nlohmann::json& document);

// A document whose one list is made an element at a time, so that no more
// than one element is held (an element copies the texts it shows, and many
// elements may show one long text): `{"KEY": [...]}`, or without a key the
// bare list, laid out and checked as by `write_json_document`. `make(i)`
// makes element i of `count`; each is made twice, first to find a text that
// is not UTF-8 before anything is written.
Result<void> write_json_list_document(util::TextWriter& out, std::optional<std::string_view> key, std::size_t count,
                                      const std::function<nlohmann::json(std::size_t)>& make);

// A text that may be absent: the string, or null.
nlohmann::json text_or_null(const std::optional<std::string>& text);

}  // namespace zelk::output
