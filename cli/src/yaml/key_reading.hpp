#pragma once
// How the older YAML reader behind kubectl takes the keys of a mapping,
// where that differs from this layer's own reading: a merge key makes it
// copy the entries of another mapping into the one holding the key, and a
// `!!binary` scalar reads as the bytes its base64 text stands for. Whoever
// checks a document that kubectl will read must see its keys this way, and
// its values where a null stands for a field left out.

#include <optional>
#include <string>

#include "yaml/value.hpp"

namespace zelk::yaml {

// A key that some version of that reader takes as a merge key: the text
// `<<` in any quoting or with any tag, or any key tagged `!!merge`.
bool is_merge_key(const Value& key);

// The string a scalar reads as there: its text, or for a `!!binary` scalar
// the decoded bytes (white space in the base64 skipped). Nothing for a
// collection or for a `!!binary` scalar that is not base64, which that
// reader refuses.
std::optional<std::string> string_as_read(const Value& scalar);

// Whether that reader takes the value as null: a scalar this layer reads
// as null, or one tagged `!!null` whose text is a null spelling, quoted or
// not (`!!null 'null'`). Another tag, `!!str` among them, or quotes alone
// keep the text a string.
bool null_as_read(const Value& value);

}  // namespace zelk::yaml
