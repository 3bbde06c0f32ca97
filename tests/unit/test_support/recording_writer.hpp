#pragma once
// A text writer that keeps each write apart, to see how a table, a document
// or a shown text was handed on: in how many pieces, and how long each was.

#include <string>
#include <string_view>
#include <vector>

#include "util/text_writer.hpp"

namespace zelk_test {

struct RecordingWriter final : zelk::util::TextWriter {
    std::vector<std::string> writes;

    void write(std::string_view text) override { writes.emplace_back(text); }

    // What was written, joined.
    std::string text() const {
        std::string whole;
        for (const auto& piece : writes) whole += piece;
        return whole;
    }
};

}  // namespace zelk_test
