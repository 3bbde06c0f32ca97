#include "output/table_rows.hpp"

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "term/colour.hpp"
#include "term/outside_text.hpp"
#include "test_support/document_text.hpp"
#include "test_support/table_text.hpp"

namespace {

using zelk::term::Cell;
using zelk::term::visible;

// A row type whose platform texts say nothing of how to show them, beside a
// coloured text of zelk's own that says so.
struct NoteRow {
    std::string note;
    std::string source;
    std::string state;

    static constexpr std::array<std::string_view, 3> headers{"Note", "Source", "State"};
    std::array<Cell, 3> cells() const { return {note, source, Cell::own(state)}; }
};

TEST(TableRows, APlatformTextCellIsEscapedWithoutAnyMarker) {
    const std::string clipboard = "x\x1b]52;c;ZXZpbA==\x07\u202eab";
    const std::string invisible = "ad\u200bmin\U000e0001";
    const std::vector<NoteRow> rows{{clipboard, invisible, zelk::term::green("Open")}, {"plain", "-", "-"}};
    EXPECT_EQ(zelk_test::render_rows(rows),
              zelk_test::render_table(
                  {"Note", "Source", "State"},
                  {{visible(clipboard), visible(invisible), zelk::term::green("Open")}, {"plain", "-", "-"}}));
}

}  // namespace
