#pragma once
// The node tree of the first document of a YAML stream, built from libyaml's
// events; aliases are followed by copying what their anchor named, within
// the limits given, while an anchor alone copies nothing. The rest of the stream is read through, so a syntax
// error anywhere in the text fails the read. Errors say what and where
// ("did not find expected node content at line 1 column 9").

#include <cstddef>
#include <optional>
#include <string_view>

#include "util/command_error.hpp"
#include "yaml/limits.hpp"
#include "yaml/value.hpp"

namespace zelk::yaml {

struct FirstDocument {
    std::optional<Value> root;  // nothing for a stream without documents
    bool followed = false;      // another document comes after it
    // Text and tag bytes the composer copied from one node into another
    // (what aliases repeat); the document's own nodes are never copied.
    std::size_t copied_bytes = 0;
};

Result<FirstDocument> compose_first_document(std::string_view text, const Limits& limits = {});

}  // namespace zelk::yaml
