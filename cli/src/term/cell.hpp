#pragma once
// What a table or a detail line shows, and whether zelk vouches for it.

#include <string>
#include <string_view>

#include "util/text_writer.hpp"

namespace zelk::term {

// One shown text of a table row or a detail line: a view of a text the
// table or line does not own. A cell made from a text is outside text, kept
// as received and shown through `visible` as it is measured and written;
// zelk's own texts (a coloured status, a number, a fixed word) say so by
// name with `Cell::own` and are shown as they are, colour codes included.
// So a cell whose maker forgot to say anything is escaped, never shown raw.
// A cell cannot be made from a temporary string, which would be gone before
// the table is written, and has no empty default: a row's cells are all
// named.
class Cell {
  public:
    Cell(std::string_view outside) : text_(outside) {}    // NOLINT(google-explicit-constructor)
    Cell(const std::string& outside) : text_(outside) {}  // NOLINT(google-explicit-constructor)
    Cell(const char* outside) : text_(outside) {}         // NOLINT(google-explicit-constructor)
    Cell(std::string&&) = delete;

    static Cell own(std::string_view text) { return Cell(text, true); }
    static Cell own(const std::string& text) { return Cell(text, true); }
    static Cell own(const char* text) { return Cell(text, true); }
    static Cell own(std::string&&) = delete;
    // zelk's own `prefix` ("ubuntu@", "8x "), shown as it is, then outside
    // text; both stay where they are until the table is written.
    static Cell prefixed(std::string_view own_prefix, std::string_view outside) {
        Cell cell(outside);
        cell.prefix_ = own_prefix;
        return cell;
    }

    std::string_view prefix() const { return prefix_; }
    std::string_view text() const { return text_; }
    bool is_own() const { return own_; }

  private:
    Cell(std::string_view text, bool own) : text_(text), own_(own) {}

    std::string_view prefix_;
    std::string_view text_;
    bool own_ = false;
};

// The cell as shown: its prefix and an own text as they are, outside text
// through `write_visible`.
void write_cell(util::TextWriter& out, const Cell& cell);

}  // namespace zelk::term
