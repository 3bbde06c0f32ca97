#include "term/table.hpp"

#include <array>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "term/colour.hpp"
#include "term/outside_text.hpp"
#include "test_support/recording_writer.hpp"
#include "test_support/table_text.hpp"

namespace zelk::term {
namespace {

using zelk_test::render_table;

TEST(RenderTable, SingleCell) {
    EXPECT_EQ(render_table({"Name"}, {{"a"}}),
              "╭──────╮\n"
              "│ Name │\n"
              "├──────┤\n"
              "│ a    │\n"
              "╰──────╯");
}

TEST(RenderTable, RuleUnderHeaderOnlyAndWidestCellWins) {
    EXPECT_EQ(render_table({"#", "Name", "Status"}, {{"0", "node-1", "StatusRunning"}, {"10", "n", "-"}}),
              "╭────┬────────┬───────────────╮\n"
              "│ #  │ Name   │ Status        │\n"
              "├────┼────────┼───────────────┤\n"
              "│ 0  │ node-1 │ StatusRunning │\n"
              "│ 10 │ n      │ -             │\n"
              "╰────┴────────┴───────────────╯");
}

TEST(RenderTable, HeaderOnly) {
    EXPECT_EQ(render_table({"Name", "Region"}, {}),
              "╭──────┬────────╮\n"
              "│ Name │ Region │\n"
              "├──────┼────────┤\n"
              "╰──────┴────────╯");
}

TEST(RenderTable, ColouredCellsAlignWithPlainOnes) {
    const std::string table = render_table({"Status", "Age"}, {{green("Allocated"), "1m ago"}, {"Open", "2d 1h ago"}});
    EXPECT_EQ(table,
              "╭───────────┬───────────╮\n"
              "│ Status    │ Age       │\n"
              "├───────────┼───────────┤\n"
              "│ \x1b[32mAllocated\x1b[0m │ 1m ago    │\n"
              "│ Open      │ 2d 1h ago │\n"
              "╰───────────┴───────────╯");
}

TEST(RenderTable, WideAndCombiningCharacters) {
    EXPECT_EQ(render_table({"Name", "x"}, {{"東京", "e\u0301"}, {"ab", "é"}}),
              "╭──────┬───╮\n"
              "│ Name │ x │\n"
              "├──────┼───┤\n"
              "│ 東京 │ e\u0301 │\n"
              "│ ab   │ é │\n"
              "╰──────┴───╯");
}

TEST(RenderTable, ShortRowsAreFilled) {
    EXPECT_EQ(render_table({"A", "B"}, {{"x"}, {"y", "z", "w"}}),
              "╭───┬───┬───╮\n"
              "│ A │ B │   │\n"
              "├───┼───┼───┤\n"
              "│ x │   │   │\n"
              "│ y │ z │ w │\n"
              "╰───┴───┴───╯");
}

using zelk_test::RecordingWriter;

// Measures the rows, then writes the head, each row and the foot.
std::string write_whole(Table& table, const std::vector<std::vector<Cell>>& rows, RecordingWriter& out) {
    for (const auto& row : rows) table.measure(row);
    table.write_head(out);
    for (const auto& row : rows) table.write_row(out, row);
    table.write_foot(out);
    return out.text();
}

TEST(Table, OutsideTextIsShownAndMeasuredThroughVisibleUnlessOwn) {
    // Received texts as plain cells, zelk's colour as its own: the table
    // reads as the rendering of the texts made visible first.
    const std::array<std::string_view, 3> headers{"Name", "Status", "Region"};
    const std::string hostile = "x\x1b[2J\x7f\u202e\u200b\U000e0001\xff y";
    const std::string status = green("Open");
    Table table(headers);
    RecordingWriter out;
    const auto text = write_whole(table, {{hostile, Cell::own(status), "eu\r"}, {"plain", Cell::own("-")}}, out);
    EXPECT_EQ(text, render_table({"Name", "Status", "Region"},
                                 {{visible(hostile), status, visible("eu\r")}, {"plain", "-"}}) +
                        "\n");
}

TEST(Table, AnOwnPrefixIsShownAsItIsBeforeTheOutsideText) {
    const std::array<std::string_view, 2> headers{"SSH", "GPUs"};
    const std::string host = "h\x1b]0;t\a";
    const std::string gpus = "\u202eA100";
    Table table(headers);
    RecordingWriter out;
    const auto text = write_whole(table, {{Cell::prefixed("ubuntu@", host), Cell::prefixed("\x1b[1m8x ", gpus)}}, out);
    EXPECT_EQ(text, render_table({"SSH", "GPUs"}, {{"ubuntu@" + visible(host), "\x1b[1m8x " + visible(gpus)}}) + "\n");
}

TEST(Table, AWideCellIsWrittenInBlocksNotAsOneLine) {
    // One name of 300,000 DEL characters: each line is as wide as its
    // 1,200,000 shown columns, and no write holds a whole line.
    const std::array<std::string_view, 2> headers{"Name", "Age"};
    const std::string name(300'000, '\x7f');
    Table table(headers);
    RecordingWriter out;
    const auto text = write_whole(table, {{name, Cell::own("1m ago")}, {"b", Cell::own("2d ago")}}, out);
    EXPECT_EQ(text, render_table({"Name", "Age"}, {{visible(name), "1m ago"}, {"b", "2d ago"}}) + "\n");
    for (const auto& piece : out.writes) EXPECT_LE(piece.size(), 64u * 1024);
}

TEST(Table, ALongTextOfManyRowsIsMeasuredForHowEachShowsIt) {
    // One long text viewed by every row, as its own text in one column and
    // as outside text in the other: its widths are remembered apart.
    const std::array<std::string_view, 2> headers{"Own", "Outside"};
    const std::string shared = std::string(2000, 'n') + "\x7f\u200b";
    Table table(headers);
    RecordingWriter out;
    const std::vector<Cell> row{Cell::own(shared), shared};
    const auto text = write_whole(table, {row, row, {"a", "b"}}, out);
    const std::vector<std::string> shown{shared, visible(shared)};
    EXPECT_EQ(text, render_table({"Own", "Outside"}, {shown, shown, {"a", "b"}}) + "\n");
}

TEST(Table, LongTextsStartingAtOnePlaceAreMeasuredEachForItsLength) {
    // A cell may view the start of a long text that another cell views
    // whole: where a text starts does not say how wide it is.
    const std::array<std::string_view, 1> headers{"Name"};
    const std::string whole(3000, 'n');
    const std::string_view start = std::string_view(whole).substr(0, 2000);
    Table table(headers);
    RecordingWriter out;
    const auto text = write_whole(table, {{start}, {whole}, {start}}, out);
    EXPECT_EQ(text, render_table({"Name"}, {{std::string(start)}, {whole}, {std::string(start)}}) + "\n");
}

TEST(Table, ARowWiderThanWhatWasMeasuredIsRefusedNotPaddedWithoutEnd) {
    // The padding is the column's width less the cell's: a cell wider than
    // its column, or a cell measured as zelk's own text and written as
    // outside text, would wrap it below zero.
    const std::array<std::string_view, 2> headers{"N", "M"};
    struct Case {
        const char* name;
        std::vector<Cell> measured;
        std::vector<Cell> written;
    };
    const Case cases[] = {
        {"longer than measured", {"ab", "c"}, {"abcdef", "c"}},
        {"measured raw, written escaped", {Cell::own("\x7f\x7f"), "c"}, {"\x7f\x7f", "c"}},
        {"more cells than measured", {"ab", "c"}, {"ab", "c", "d"}},
        // One column too wide pads with nothing rather than wrapping: only
        // the guard tells it, the last column included.
        {"last column one wider", {"ab", "c"}, {"ab", "cd"}},
    };
    for (const auto& c : cases) {
        Table table(headers);
        table.measure(c.measured);
        RecordingWriter out;
        table.write_head(out);
        const std::string head = out.text();
        EXPECT_THROW(table.write_row(out, c.written), std::logic_error) << c.name;
        EXPECT_EQ(out.text(), head) << c.name;
    }
}

}  // namespace
}  // namespace zelk::term
