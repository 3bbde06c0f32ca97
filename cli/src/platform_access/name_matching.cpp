/*
 * Matches bid names against wildcard patterns by decoding both to code points, and filters
 * projects and clusters by exact name or FID. The wildcard matcher walks the text once, saving
 * only the latest star position. The filters keep duplicates and order, so callers can tell none,
 * one and several apart.
 */
#include "platform_access/name_matching.hpp"

#include <cstddef>

#include <fmt/format.h>

#include "support/utf8.hpp"
#include "term/outside_text.hpp"

namespace zelk::platform_access {

namespace {

std::u32string decode(std::string_view text) {
    std::u32string characters;
    // Each character takes at least one byte, so the byte count bounds the number of characters.
    characters.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) characters.push_back(quorvan::support::next_character_code(text, pos));
    return characters;
}

}  // namespace

bool match_wildcard_from(std::u32string_view pattern, std::u32string_view text) noexcept {
    // Classic star backtracking: only the latest "*" needs revisiting, since
    // any earlier one can absorb nothing that the latest cannot; so a failed
    // attempt never repeats work beyond one pass of the pattern per text
    // position.
    constexpr std::size_t no_star = std::u32string_view::npos;
    std::size_t p = 0;
    std::size_t t = 0;
    std::size_t star = no_star;
    std::size_t resume = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == U'*') {
            star = p++;
            resume = t;
        } else if (p < pattern.size() && (pattern[p] == U'?' || pattern[p] == text[t])) {
            ++p;
            ++t;
        } else if (star != no_star) {
            p = star + 1;
            // On a mismatch after a star, the star absorbs one more character: "a*c" against "abc"
            // first fails 'c' against 'b', then retries 'c' one position later and matches.
            t = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == U'*') ++p;
    return p == pattern.size();
}

bool matches_wildcard(std::string_view pattern, std::string_view text) {
    return match_wildcard_from(decode(pattern), decode(text));
}

std::vector<quorvan::models::ProjectModel> retain_projects_named_or_fid(
    std::vector<quorvan::models::ProjectModel> projects, std::string_view text) {
    std::erase_if(projects, [text](const auto& project) { return project.name != text && project.fid != text; });
    return projects;
}

std::vector<quorvan::models::KubernetesClusterModel> retain_clusters_named(
    std::vector<quorvan::models::KubernetesClusterModel> clusters, std::string_view text) {
    std::erase_if(clusters, [text](const auto& cluster) { return cluster.name != text; });
    return clusters;
}

std::vector<std::string> format_project_items(const std::vector<quorvan::models::ProjectModel>& projects) {
    std::vector<std::string> items;
    items.reserve(projects.size());
    for (const auto& project : projects) {
        items.push_back(fmt::format("{} ({})", term::visible(project.name), term::visible(project.fid)));
    }
    return items;
}

}  // namespace zelk::platform_access
