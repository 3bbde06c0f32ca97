#include "support/text_excerpt.hpp"

#include <vector>

#include "support/secret_redaction.hpp"

namespace quorvan::support {

void append_left_out(std::string& out, std::size_t bytes) {
    out += "... (";
    out += std::to_string(bytes);
    out += " more bytes)";
}

std::size_t excerpt_cut(std::string_view rendered, std::size_t limit, UnitEnd unit_end,
                        std::span<const std::string> secrets) {
    std::vector<bool> boundary(limit + 1, false);
    boundary[0] = true;
    std::size_t cut = 0;
    while (cut < rendered.size()) {
        const std::size_t end = unit_end(rendered, cut);
        if (end > limit) break;
        cut = end;
        boundary[cut] = true;
    }
    // A split occurrence would show its first part, which no redaction of
    // the message finds afterwards: the cut moves before it. Taken from the
    // last one back, so that occurrences that overlap move it again.
    const auto window = rendered.substr(0, limit + longest_secret_form(secrets));
    const auto spans = find_secret_spans(window, secrets);
    for (auto span = spans.rbegin(); span != spans.rend(); ++span) {
        if (span->begin >= cut || span->end <= cut) continue;
        cut = span->begin;
        while (!boundary[cut]) --cut;
    }
    return cut;
}

void append_excerpt(std::string& out, std::string_view rendered, UnitEnd unit_end, std::span<const std::string> secrets,
                    std::size_t limit) {
    if (rendered.size() <= limit) {
        out += rendered;
        return;
    }
    const std::size_t cut = excerpt_cut(rendered, limit, unit_end, secrets);
    out.append(rendered.substr(0, cut));
    append_left_out(out, rendered.size() - cut);
}

}  // namespace quorvan::support
