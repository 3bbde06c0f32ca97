/*
 * Tests how instance records become output. retain_listed_instances filters records by fid,
 * build_instance_row makes numbered table rows that render_rows draws, and build_instance_json
 * makes objects that json_document_text prints. The printer's handling is also pinned for sorted
 * keys, empty containers, non-ASCII text, characters a terminal acts on or draws as nothing, and
 * bytes that are not UTF-8. Inputs come from the shared fixtures, either as bare InstanceModel
 * vectors or paired with a project in Listed.
 */
#include <array>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "fixtures.hpp"
#include "output/instance_rows.hpp"
#include "output/json_document.hpp"
#include "output/table_rows.hpp"
#include "test_support/document_text.hpp"

namespace {

using quorvan::models::InstanceModel;
using quorvan::models::InstanceStatus;
using namespace zelk::output;
using zelk_test::json_document_text;
using zelk_test::render_rows;

// An instance listed under a project, as the paged instance listing gives it.
struct Listed {
    InstanceModel instance;
    std::string project;
};

// Reduces records to their fids so that a whole result compares in one check.
std::vector<std::string> fids_of(const std::vector<Listed>& records) {
    std::vector<std::string> out;
    for (const auto& r : records) out.push_back(r.instance.fid);
    return out;
}

// The output keeps the records' order and count, not the list's: i1 appears twice among the
// records and so twice in the result, while a repeated or unknown id adds nothing.
TEST(RetainListedInstances, KeepsListedRecordsInTheirOrder) {
    const std::vector<Listed> project{
        {fixtures::instance("i1", "a"), "p"},
        {fixtures::instance("i2", "b"), "p"},
        {fixtures::instance("i3", "c"), "p"},
        {fixtures::instance("i1", "a-again"), "p"},
    };
    struct Case {
        std::vector<std::string> listed;
        std::vector<std::string> kept;
    };
    const Case cases[] = {
        {{}, {}},
        {{"i3", "i1"}, {"i1", "i3", "i1"}},
        {{"i2", "i2"}, {"i2"}},
        {{"i9", "i2"}, {"i2"}},
        {{"I2", "i2 ", std::string("i2\0", 3), ""}, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fids_of(retain_listed_instances(project, c.listed)), c.kept);
    }
    std::vector<InstanceModel> bare{fixtures::instance("i1", "a"), fixtures::instance("i2", "b")};
    // The same filter accepts plain instance records that have no project.
    EXPECT_EQ(retain_listed_instances(bare, {"i2"}).at(0).name, "b");
}

// Covers the three shapes of optional text: all set, all absent, and set but empty, each with a
// different status.
std::vector<Listed> three_instances() {
    auto full = fixtures::instance("inst_1", "node-0");
    full.ssh_destination = "10.0.0.5";
    full.private_ip = "192.168.0.5";
    full.region = "zone-a";
    auto bare = fixtures::instance("inst_2", "node-1", "2024-05-02T10:00:00Z");
    bare.status = InstanceStatus::StatusPreempted;
    auto empty_texts = fixtures::instance("inst_3", "node-2");
    empty_texts.ssh_destination = "";
    empty_texts.private_ip = "";
    empty_texts.status = InstanceStatus::StatusNew;
    return {{full, "p"}, {bare, "p"}, {empty_texts, "p"}};
}

TEST(InstanceRows, NumberedRowsRenderAsTheRoundedTable) {
    const auto instances = three_instances();
    const auto rows = build_instance_row<BidInstanceRow>(instances);
    ASSERT_EQ(rows.size(), 3u);
    // Indices count from zero, so the third row holds 2.
    EXPECT_EQ(rows[2].index, 2u);
    // Absent texts draw as "-", while present but empty ones keep the "ubuntu@" prefix or a blank
    // cell, so the two cases stay distinct.
    EXPECT_EQ(render_rows(rows),
              "╭───┬────────┬─────────────────┬─────────────────┬─────────────╮\n"
              "│ # │ Name   │ Status          │ SSH             │ Private IP  │\n"
              "├───┼────────┼─────────────────┼─────────────────┼─────────────┤\n"
              "│ 0 │ node-0 │ StatusRunning   │ ubuntu@10.0.0.5 │ 192.168.0.5 │\n"
              "│ 1 │ node-1 │ StatusPreempted │ -               │ -           │\n"
              "│ 2 │ node-2 │ StatusNew       │ ubuntu@         │             │\n"
              "╰───┴────────┴─────────────────┴─────────────────┴─────────────╯");
}

// A row's cells as the texts they stand for, each own prefix before its text.
std::vector<std::string> cell_texts(const std::array<zelk::term::Cell, 5>& cells) {
    std::vector<std::string> texts;
    for (const auto& cell : cells) texts.push_back(std::string(cell.prefix()) + std::string(cell.text()));
    return texts;
}

TEST(InstanceRows, ClusterRowsNumberFromZero) {
    const auto instances = three_instances();
    const auto rows = build_instance_row<ClusterInstanceRow>(instances);
    EXPECT_EQ(cell_texts(rows[0].cells()),
              (std::vector<std::string>{"0", "node-0", "StatusRunning", "ubuntu@10.0.0.5", "192.168.0.5"}));
    EXPECT_EQ(cell_texts(rows[1].cells()), (std::vector<std::string>{"1", "node-1", "StatusPreempted", "-", "-"}));
    const std::vector<InstanceModel> none;
    // An empty input gives no rows.
    EXPECT_TRUE(build_instance_row<ClusterInstanceRow>(none).empty());
}

TEST(InstanceJson, ObjectsPrintWithSortedKeysAndNulls) {
    nlohmann::json document = nlohmann::json::object();
    document["instances"] = build_instance_json(three_instances());
    const auto text = json_document_text(document);
    ASSERT_TRUE(text.has_value());
    // Absent optionals print as null and empty ones as "". Only the listed fields appear, with no
    // project, creator or instance type.
    EXPECT_EQ(*text, R"({
  "instances": [
    {
      "created_at": "2024-05-01T10:00:00Z",
      "fid": "inst_1",
      "name": "node-0",
      "private_ip": "192.168.0.5",
      "region": "zone-a",
      "ssh_destination": "10.0.0.5",
      "status": "StatusRunning"
    },
    {
      "created_at": "2024-05-02T10:00:00Z",
      "fid": "inst_2",
      "name": "node-1",
      "private_ip": null,
      "region": null,
      "ssh_destination": null,
      "status": "StatusPreempted"
    },
    {
      "created_at": "2024-05-01T10:00:00Z",
      "fid": "inst_3",
      "name": "node-2",
      "private_ip": "",
      "region": null,
      "ssh_destination": "",
      "status": "StatusNew"
    }
  ]
}
)");
}

TEST(JsonDocument, EmptyContainersAndNonAsciiTextAsTheyAre) {
    const nlohmann::json document = {
        {"bids", nlohmann::json::array()}, {"a", "gr\u00fc\u00df \"x\"\n"}, {"e", nlohmann::json::object()}};
    const auto text = json_document_text(document);
    ASSERT_TRUE(text.has_value());
    // Keys come out sorted, and ü and ß stay raw while the quote and newline are escaped. Empty
    // containers stay on one line.
    EXPECT_EQ(*text, "{\n  \"a\": \"gr\u00fc\u00df \\\"x\\\"\\n\",\n  \"bids\": [],\n  \"e\": {}\n}\n");
}

TEST(JsonDocument, CharactersATerminalActsOnAreEscapedAndReadBackTheSame) {
    // DEL, the C1 range, the bidirectional controls, a joiner; their
    // neighbours (a no-break space, a narrow no-break space) stay as they are.
    const std::string name = "a\x7f\u0080\u009b\u009f\u00a0\u200d\u202a\u202e\u202f\u2066\u2069\\";
    const nlohmann::json document = {{"name", name}, {"\u202ekey", nlohmann::json::array({"\u2067"})}};
    const auto text = json_document_text(document);
    ASSERT_TRUE(text.has_value());
    // Keys are escaped like values, and U+00A0 and U+202F pass through between escaped neighbours.
    // Parsing the output back gives the original document.
    EXPECT_EQ(*text,
              "{\n  \"name\": \"a\\u007f\\u0080\\u009b\\u009f\u00a0\\u200d\\u202a\\u202e\u202f\\u2066\\u2069\\\\\",\n"
              "  \"\\u202ekey\": [\n    \"\\u2067\"\n  ]\n}\n");
    EXPECT_EQ(nlohmann::json::parse(*text), document);
}

TEST(JsonDocument, CharactersThatDrawNothingAreEscapedAndReadBackTheSame) {
    struct Case {
        const char* name;
        std::string text;
        std::string written;  // between the quotes
    };
    // Characters above the Basic Multilingual Plane are escaped as UTF-16 surrogate pairs. For
    // U+E0001, 0xD0001 above 0x10000 gives high 0xDB40 and low 0xDC01. The emoji themselves and
    // U+2801 stay raw.
    const Case cases[] = {
        {"zero-width space, mark, byte order mark", "ad\u200bmin\u200e\ufeff", R"(ad\u200bmin\u200e\ufeff)"},
        {"line and paragraph separators", "a\u2028b\u2029", R"(a\u2028b\u2029)"},
        {"tag characters as the utf-16 pair", "\U000e0001en\U000e007f", R"(\udb40\udc01en\udb40\udc7f)"},
        {"hangul fillers", "\u3164\u115f\uffa0", R"(\u3164\u115f\uffa0)"},
        {"joiners inside an emoji sequence", "👨\u200d👩\u200d👧 ❤\ufe0f", R"(👨\u200d👩\u200d👧 ❤\ufe0f)"},
        {"soft hyphen, number sign, variation selector", "co\u00adop\u0600\U000e0100",
         R"(co\u00adop\u0600\udb40\udd00)"},
        {"noncharacters", "prod\uffff\ufdd0\U0001fffe", R"(prod\uffff\ufdd0\ud83f\udffe)"},
        {"unassigned code points", "prod\u0378\U0001fb93", R"(prod\u0378\ud83e\udf93)"},
        {"blank braille pattern, not one with dots", "prod\u2800\u2801", "prod\\u2800\u2801"},
        {"private use", "prod\ue000\U0010fffd", R"(prod\ue000\udbff\udffd)"},
        {"spaces and combining marks kept", "a\u00a0b\u2003c\u3000e\u0301", "a\u00a0b\u2003c\u3000e\u0301"},
        {"the writer's own escapes", "\x1b\n\"\\\u200b", R"(\u001b\n\"\\\u200b)"},
    };
    for (const auto& c : cases) {
        // The same text serves as key and value, so one document checks escaping in both places.
        const nlohmann::json document = {{c.text, c.text}};
        const auto text = json_document_text(document);
        ASSERT_TRUE(text.has_value()) << c.name;
        // The doubled braces are literal braces in fmt, and {0} places the written form as both
        // key and value.
        EXPECT_EQ(*text, fmt::format("{{\n  \"{0}\": \"{0}\"\n}}\n", c.written)) << c.name;
        EXPECT_EQ(nlohmann::json::parse(*text), document) << c.name;
    }
}

TEST(JsonDocument, TextThatIsNotUtf8IsAnErrorNotACrash) {
    const nlohmann::json document = {{"name", "bad\xff"}};
    const auto text = json_document_text(document);
    ASSERT_FALSE(text.has_value());
    // A 0xFF byte makes the printer return an error that mentions UTF-8.
    EXPECT_NE(text.error().message().find("UTF-8"), std::string::npos);
}

}  // namespace
