/*
 * Turns one node's output, fed in pieces cut anywhere, into "[node-N] " lines. add joins any UTF-8
 * tail left from the last piece with the new bytes and decodes the whole characters. add_text
 * splits the text at "\n" and holds back a final "\r" until it knows whether a "\n" follows. All
 * output gathers in pending_ and goes to write_ in 64 KiB batches. finish writes out the rest.
 */
#include "commands/ssh/node_lines.hpp"

#include <utility>

#include <fmt/format.h>

#include "support/utf8.hpp"

namespace zelk::commands::ssh {

namespace {

constexpr std::size_t batch_size = 64 * 1024;

}  // namespace

NodeLineWriter::NodeLineWriter(std::size_t node_index, Write write)
    : prefix_(fmt::format("[node-{}] ", node_index)), write_(std::move(write)) {}

void NodeLineWriter::add(std::string_view bytes) {
    std::string joined;
    if (!undecoded_.empty()) {
        joined = undecoded_;
        joined.append(bytes);
        bytes = joined;
    }
    const std::size_t whole = quorvan::support::whole_characters_length(bytes);
    add_text(quorvan::support::to_utf8_lossy(bytes.substr(0, whole)));
    // The cut tail waits for the next piece, so a character split between two pieces is decoded
    // whole.
    undecoded_.assign(bytes.substr(whole));
}

void NodeLineWriter::finish() {
    if (!undecoded_.empty()) {
        add_text(quorvan::support::to_utf8_lossy(undecoded_));
        undecoded_.clear();
    }
    if (held_return_) emit("\r");
    held_return_ = false;
    if (line_open_) emit("\n");
    line_open_ = false;
    flush();
}

void NodeLineWriter::add_text(std::string_view text) {
    for (;;) {
        const auto end = text.find('\n');
        auto piece = text.substr(0, end);
        if (!piece.empty()) {
            open_line();
            // A "\r" held from before was not followed by "\n", so it stays in the line.
            if (held_return_) emit("\r");
            held_return_ = piece.back() == '\r';
            if (held_return_) piece.remove_suffix(1);
            emit(piece);
        }
        if (end == std::string_view::npos) return;
        // Opening the line here gives a bare "\n" its prefix, e.g. "[node-0] \n".
        open_line();
        held_return_ = false;
        emit("\n");
        line_open_ = false;
        text.remove_prefix(end + 1);
    }
}

void NodeLineWriter::open_line() {
    if (line_open_) return;
    emit(prefix_);
    line_open_ = true;
}

void NodeLineWriter::emit(std::string_view text) {
    pending_.append(text);
    if (pending_.size() >= batch_size) flush();
}

void NodeLineWriter::flush() {
    if (pending_.empty()) return;
    write_(pending_);
    pending_.clear();
}

}  // namespace zelk::commands::ssh
