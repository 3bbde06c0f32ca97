#include "term/table.hpp"

#include <gtest/gtest.h>

#include "term/colour.hpp"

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

}  // namespace
}  // namespace zelk::term
