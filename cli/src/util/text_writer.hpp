#pragma once
// Where a long text goes while it is made. A table or a --json document is
// written a piece at a time to one of these (a run's standard output), so
// that its whole text is never held: what a command shows can
// be many times what it received (each row padded to the widest cell, each
// hidden character written as an escape).

#include <cstddef>
#include <string>
#include <string_view>

namespace zelk::util {

class TextWriter {
  public:
    virtual ~TextWriter() = default;
    virtual void write(std::string_view text) = 0;
};

// Gathers short pieces (the cells, escapes and rules of a table) into
// writes of about a block each; a piece longer than a block goes on as it
// is. What is held goes on at `flush`, never on destruction, so a failed
// write (the reader has gone) is not tried again on the way out.
class BlockWriter final : public TextWriter {
  public:
    static constexpr std::size_t block_size = 64 * 1024;

    explicit BlockWriter(TextWriter& out);
    BlockWriter(const BlockWriter&) = delete;
    BlockWriter& operator=(const BlockWriter&) = delete;

    void write(std::string_view piece) override;
    // `count` copies of a piece shorter than a block, a block at a time. An
    // empty piece, one of a block or more, or a count whose copies would
    // make more bytes than any text can hold (a width less a wider one,
    // wrapped below zero) is a fault of the caller: std::invalid_argument,
    // and nothing written, rather than a loop without end.
    void repeat(std::string_view piece, std::size_t count);
    void flush();

  private:
    TextWriter& out_;
    std::string held_;
};

}  // namespace zelk::util
