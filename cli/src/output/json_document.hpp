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

// Makes element i of a list written an element at a time.
using ElementMaker = std::function<nlohmann::json(std::size_t)>;

// A document given a piece at a time and laid out as `write_json_document`
// lays out a whole one: a value given whole, or an object or a list opened,
// filled and closed, so that a list's elements can be made and let go one
// at a time (an element copies the texts it shows, and many elements may
// show one long text). An object's keys come in ascending byte order, as
// a whole document has them. A piece out of its place (a key outside an
// object or out of order, a value where a key is due, a second document,
// a close with nothing open) is the caller's fault: std::logic_error.
class JsonStream {
  public:
    virtual ~JsonStream() = default;

    virtual void open_object() = 0;
    virtual void key(std::string_view key) = 0;
    virtual void value(const nlohmann::json& value) = 0;
    virtual void open_list() = 0;
    // Closes the object or list opened last.
    virtual void close() = 0;

    // A list of `count` elements, `make(i)` giving element i.
    void list(std::size_t count, const ElementMaker& make);
    // An object of `members` and one more, under `list_key`: a list of
    // `count` elements made as `list` makes them, in its place by key.
    void object_with_list(const nlohmann::json& members, std::string_view list_key, std::size_t count,
                          const ElementMaker& make);
};

// Writes the document that `give` hands to its stream, followed by one
// newline. `give` is called twice: first with nothing written, so that a
// document with a text that is not UTF-8 gives the serialiser's error (and
// a piece out of place its logic_error) before anything of it is written.
Result<void> write_json_stream(util::TextWriter& out, const std::function<void(JsonStream&)>& give);

// Writes the document text followed by one newline. A document that cannot
// be written (a string that is not UTF-8) gives the serialiser's error, and
// nothing of it is written.
Result<void> write_json_document(util::TextWriter& out, const nlohmann::json& document);

// A document whose one list is made an element at a time:
// `{"KEY": [...]}`, or without a key the bare list, laid out and checked as
// by `write_json_document`. `make(i)` makes element i of `count`; each is
// made twice (see `write_json_stream`).
Result<void> write_json_list_document(util::TextWriter& out, std::optional<std::string_view> key, std::size_t count,
                                      const ElementMaker& make);

// A text that may be absent: the string, or null.
nlohmann::json text_or_null(const std::optional<std::string>& text);

}  // namespace zelk::output
