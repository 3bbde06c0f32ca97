// The debug text of projects, which the `ssh` command prints as is.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "models/debug_models.hpp"

namespace quorvan::models {
namespace {

// Each field is quoted as in other debug texts: inner quotes and backslashes are escaped and a
// line feed shows as \n. An apostrophe and non-ASCII letters are left as they are, and an empty
// text shows as "".
TEST(ProjectDebugText, QuotedFieldsOnOneLine) {
    // Braced values fill fid, name and created_at in that order, as the expected texts show.
    const std::pair<ProjectModel, std::string> cases[] = {
        {{"p1", "Lab", "2024-05-01T10:00:00Z"},
         R"(ProjectModel { fid: "p1", name: "Lab", created_at: "2024-05-01T10:00:00Z" })"},
        {{"p2", "say \"hi\"", ""}, R"(ProjectModel { fid: "p2", name: "say \"hi\"", created_at: "" })"},
        {{"p3", "Bob's\nlab\\x", "t"}, R"(ProjectModel { fid: "p3", name: "Bob's\nlab\\x", created_at: "t" })"},
        {{"p4", "R\u00e9seau \u7814\u7a76", "t"},
         "ProjectModel { fid: \"p4\", name: \"R\u00e9seau \u7814\u7a76\", created_at: \"t\" }"},
    };
    for (const auto& [project, expected] : cases) {
        EXPECT_EQ(debug_format_model(project), expected);
    }
}

// A list renders its projects in brackets joined by ", ", and an empty list as [].
TEST(ProjectDebugText, ListsInBrackets) {
    EXPECT_EQ(debug_format_model(std::vector<ProjectModel>{}), "[]");
    EXPECT_EQ(
        debug_format_model(std::vector<ProjectModel>{{"p1", "A", "t1"}, {"p2", "B", "t2"}}),
        R"([ProjectModel { fid: "p1", name: "A", created_at: "t1" }, ProjectModel { fid: "p2", name: "B", created_at: "t2" }])");
}

}  // namespace
}  // namespace quorvan::models
