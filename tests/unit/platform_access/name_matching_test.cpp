/*
 * Checks matches_wildcard, an anchored match where '*' takes any run of characters and '?' exactly
 * one. It uses a table of cases, a few long texts that a backtracking matcher could not finish,
 * and 20,000 random pairs compared with a plain recursive reference. It then checks the
 * exact-match filters retain_projects_named_or_fid and retain_clusters_named, and the "name (FID)"
 * strings of format_project_items.
 */
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform_access/name_matching.hpp"

namespace {

using quorvan::models::KubernetesClusterModel;
using quorvan::models::ProjectModel;
using zelk::platform_access::format_project_items;
using zelk::platform_access::matches_wildcard;
using zelk::platform_access::retain_clusters_named;
using zelk::platform_access::retain_projects_named_or_fid;

// One row: whether pattern, matched against the whole of text and not a part of it, should match.
struct WildcardCase {
    std::string pattern;
    std::string text;
    bool expected;
};

TEST(MatchesWildcard, AnchoredStarAndQuestionMark) {
    // Anchoring shows in the banana rows: "*an?" matches as "ban" + "an" + "a", while "*an" fails
    // because the text must end right after "an".
    const WildcardCase cases[] = {
        {"*", "", true},
        {"*", "gpu-node-1", true},
        {"?", "a", true},
        {"?", "", false},
        {"?", "ab", false},
        {"?", "\u00e9", true},  // one character of two bytes
        {"n?de", "n\u00f6de", true},
        {"??", "\u00e9", false},
        {"gpu-*", "gpu-", true},
        {"gpu-*", "gpu-node-1", true},
        {"gpu-*", "GPU-node", false},
        {"*-1", "a-1", true},
        {"*-1", "a-10", false},
        {"a*b*c", "abc", true},
        {"a*b*c", "axxbyyc", true},
        {"a*b*c", "axxbyy", false},
        {"node", "nod", false},
        {"nod", "node", false},
        {"", "", true},
        {"", "a", false},
        {"**", "", true},
        {"a**b", "ab", true},
        {"*?", "", false},
        {"?*", "a", true},
        {"*a", "banana", true},
        {"*an?", "banana", true},
        {"*an", "banana", false},
        {"a*", "a*", true},      // a star in the text is an ordinary character
        {"\xff", "\xff", true},  // stray bytes stay exact
        {"\xff", "\xfe", false},
        {"?", "\xff", true},
    };
    for (const auto& c : cases) {
        // Labels any failure with its row, so one bad case among the thirty can be found.
        SCOPED_TRACE("'" + c.pattern + "' on '" + c.text + "'");
        EXPECT_EQ(matches_wildcard(c.pattern, c.text), c.expected);
    }
}

TEST(MatchesWildcard, ManyStarsOnALongTextStayPolynomial) {
    // Ten stars before a 'b' that never occurs: a matcher that retries every split of every star
    // would take about 50,000^10 steps, so these lines finish only if the matcher does not.
    const std::string long_a(50'000, 'a');
    EXPECT_FALSE(matches_wildcard("a*a*a*a*a*a*a*a*a*a*b", long_a));
    EXPECT_TRUE(matches_wildcard("a*a*a*a*a*a*a*a*a*a*b", long_a + "b"));
    EXPECT_FALSE(matches_wildcard("*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*c*", long_a));
    // A long run of stars must cost no more than a single star would.
    EXPECT_FALSE(matches_wildcard(std::string(2'000, '*') + "b", std::string(2'000, 'a')));
}

// The match told as recursion over the remaining characters (exponential,
// fine for short texts).
bool reference(std::string_view pattern, std::string_view text) {
    // An empty pattern matches only an empty text.
    if (pattern.empty()) return text.empty();
    if (pattern[0] == '*') {
        // j runs up to text.size() so the star can take all that is left, e.g. "*" on "ab"
        // succeeds at j = 2 with both sides empty.
        for (std::size_t j = 0; j <= text.size(); ++j)
            if (reference(pattern.substr(1), text.substr(j))) return true;
        return false;
    }
    if (text.empty()) return false;
    // Here '?' takes one byte, not one UTF-8 character; the random alphabets below are ASCII, so
    // the two agree on every drawn pair.
    if (pattern[0] != '?' && pattern[0] != text[0]) return false;
    return reference(pattern.substr(1), text.substr(1));
}

TEST(MatchesWildcard, AgreesWithTheRecursiveMatchOnRandomInputs) {
    // The fixed seed draws the same 20,000 pairs on every run.
    std::mt19937 random(7);
    // Lengths of at most 7 keep the exponential reference fast.
    std::uniform_int_distribution<std::size_t> length(0, 7);
    auto draw = [&](std::string_view alphabet) {
        std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
        std::string s(length(random), ' ');
        for (auto& c : s) c = alphabet[pick(random)];
        return s;
    };
    for (int i = 0; i < 20000; ++i) {
        const auto pattern = draw("ab*?");
        // Texts may hold '*' but never '?', so stars in the text are tested as ordinary
        // characters.
        const auto text = draw("ab*");
        ASSERT_EQ(matches_wildcard(pattern, text), reference(pattern, text)) << pattern << " on " << text;
    }
}

ProjectModel project(std::string fid, std::string name) {
    ProjectModel p;
    p.fid = std::move(fid);
    p.name = std::move(name);
    p.created_at = "2024-05-01T10:00:00Z";
    return p;
}

// Keeps the FIDs in result order, so a comparison checks both which projects are kept and their
// order.
std::vector<std::string> fids(const std::vector<ProjectModel>& projects) {
    std::vector<std::string> out;
    for (const auto& p : projects) out.push_back(p.fid);
    return out;
}

TEST(RetainProjects, ByExactNameOrFidInTheirOrder) {
    const std::vector<ProjectModel> projects{
        project("proj_1", "prod"),
        project("proj_2", "proj_1"),
        project("proj_3", "dev"),
        project("proj_4", "prod"),
    };
    struct Case {
        std::string text;
        std::vector<std::string> kept;
    };
    const Case cases[] = {
        {"prod", {"proj_1", "proj_4"}},
        {"proj_1", {"proj_1", "proj_2"}},  // a name equal to another project's FID selects both
        {"proj_3", {"proj_3"}},
        {"Prod", {}},
        {"prod ", {}},
        {"", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(fids(retain_projects_named_or_fid(projects, c.text)), c.kept);
    }
    // An empty list gives an empty result, not an error.
    EXPECT_TRUE(retain_projects_named_or_fid({}, "prod").empty());
}

TEST(RetainClusters, ByExactNameOnly) {
    std::vector<KubernetesClusterModel> clusters(3);
    clusters[0].fid = "clust_1";
    clusters[0].name = "dev";
    clusters[1].fid = "clust_2";
    clusters[1].name = "Dev";
    clusters[2].fid = "clust_3";
    clusters[2].name = "dev";
    const auto kept = retain_clusters_named(clusters, "dev");
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].fid, "clust_1");
    EXPECT_EQ(kept[1].fid, "clust_3");
    // For clusters, a FID given as the name matches nothing.
    EXPECT_TRUE(retain_clusters_named(clusters, "clust_1").empty());
}

TEST(FormatProjectItems, NameThenFid) {
    EXPECT_EQ(format_project_items({project("proj_1", "prod"), project("proj_2", "")}),
              (std::vector<std::string>{"prod (proj_1)", " (proj_2)"}));
    EXPECT_TRUE(format_project_items({}).empty());
}

}  // namespace
