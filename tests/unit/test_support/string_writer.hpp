#pragma once
// A text writer that keeps what is written, for a table or a document wanted
// as one text in a test.

#include <string>
#include <string_view>

#include "util/text_writer.hpp"

namespace zelk_test {

class StringWriter final : public zelk::util::TextWriter {
  public:
    void write(std::string_view text) override { text_ += text; }
    std::string& text() { return text_; }

  private:
    std::string text_;
};

}  // namespace zelk_test
