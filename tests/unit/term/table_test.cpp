#include "term/table.hpp"

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "term/colour.hpp"
#include "term/outside_text.hpp"
#include "test_support/recording_writer.hpp"

namespace zelk::term {
namespace {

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
std::string write_whole(Table& table, const std::vector<std::vector<std::string_view>>& rows,
                        RecordingWriter& out) {
    for (const auto& row : rows) table.measure(row);
    table.write_head(out);
    for (const auto& row : rows) table.write_row(out, row);
    table.write_foot(out);
    return out.text();
}

TEST(Table, OutsideColumnsAreShownAndMeasuredThroughVisible) {
    // Received texts in the outside columns, zelk's colour in the other: the
    // table reads as the rendering of the texts made visible first.
    const std::array<std::string_view, 3> headers{"Name", "Status", "Region"};
    const std::array<bool, 3> outside{true, false, true};
    const std::string hostile = "x\x1b[2J\x7f\u202e\u200b\U000e0001\xff y";
    const std::string status = green("Open");
    Table table(headers, outside);
    RecordingWriter out;
    const auto text = write_whole(table, {{hostile, status, "eu\r"}, {"plain", "-"}}, out);
    EXPECT_EQ(text, render_table({"Name", "Status", "Region"},
                                 {{visible(hostile), status, visible("eu\r")}, {"plain", "-"}}) +
                        "\n");
}

TEST(Table, AWideCellIsWrittenInBlocksNotAsOneLine) {
    // One name of 300,000 DEL characters: each line is as wide as its
    // 1,200,000 shown columns, and no write holds a whole line.
    const std::array<std::string_view, 2> headers{"Name", "Age"};
    const std::array<bool, 2> outside{true, false};
    const std::string name(300'000, '\x7f');
    Table table(headers, outside);
    RecordingWriter out;
    const auto text = write_whole(table, {{name, "1m ago"}, {"b", "2d ago"}}, out);
    EXPECT_EQ(text, render_table({"Name", "Age"}, {{visible(name), "1m ago"}, {"b", "2d ago"}}) + "\n");
    for (const auto& piece : out.writes) EXPECT_LE(piece.size(), 64u * 1024);
}

}  // namespace
}  // namespace zelk::term
