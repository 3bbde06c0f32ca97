#pragma once
// One node's output as the lines it prints, "[node-{index}] {line}\n" each,
// written while the node's bytes are read back piece by piece, so that no
// output has to be whole in memory.
//
// The bytes are read as UTF-8, each ill-formed sequence shown as U+FFFD. The
// text is cut after each "\n", which is dropped with one "\r" just before
// it; a last piece without "\n" is a line when it is not empty. So "a\r\nb"
// gives "a" and "b", "\n" one empty line, and a lone "\r" stays in its line.
// Where the pieces are cut changes nothing of what is written.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace zelk::commands::ssh {

class NodeLineWriter {
  public:
    using Write = std::function<void(std::string_view)>;

    NodeLineWriter(std::size_t node_index, Write write);
    NodeLineWriter(const NodeLineWriter&) = delete;
    NodeLineWriter& operator=(const NodeLineWriter&) = delete;

    // The next piece of the node's bytes.
    void add(std::string_view bytes);
    // Ends the last line and writes what is still held; once, after the
    // last piece.
    void finish();

  private:
    void add_text(std::string_view text);
    void open_line();
    void emit(std::string_view text);
    void flush();

    std::string prefix_;
    Write write_;
    std::string undecoded_;  // a character cut by the end of the last piece
    std::string pending_;    // written in batches
    bool line_open_ = false;
    bool held_return_ = false;  // a "\r" that a "\n" may still drop
};

}  // namespace zelk::commands::ssh
