#include "models/bounded_text.hpp"

#include <algorithm>
#include <vector>

#include "models/debug_text.hpp"
#include "support/secret_redaction.hpp"

namespace quorvan::models {
namespace {

// The longest escape of one character ("\u{10ffff}"), and a little more.
constexpr std::size_t kLongestUnit = 16;

void append_left_out(std::string& out, std::size_t bytes) {
    out += "... (";
    out += std::to_string(bytes);
    out += " more bytes)";
}

// The end of the longest start of `rendered` that fits in `limit` bytes and
// ends between two units and outside every occurrence of a secret.
// `rendered` must go on past `limit` by the longest form of a secret, so
// that an occurrence the cut would split is seen whole.
std::size_t safe_cut(std::string_view rendered, std::size_t limit, std::span<const std::string> secrets) {
    std::vector<bool> boundary(limit + 1, false);
    boundary[0] = true;
    std::size_t cut = 0;
    while (cut < rendered.size()) {
        const std::size_t end = debug_text_unit_end(rendered, cut);
        if (end > limit) break;
        cut = end;
        boundary[cut] = true;
    }
    // A split occurrence would show its first part, which no redaction of
    // the message finds afterwards: the cut moves before it. Taken from the
    // last one back, so that occurrences that overlap move it again.
    const auto window = rendered.substr(0, limit + support::longest_secret_form(secrets));
    const auto spans = support::find_secret_spans(window, secrets);
    for (auto span = spans.rbegin(); span != spans.rend(); ++span) {
        if (span->begin >= cut || span->end <= cut) continue;
        cut = span->begin;
        while (!boundary[cut]) --cut;
    }
    return cut;
}

}  // namespace

void append_bounded_quoted(std::string& out, std::string_view text, std::span<const std::string> secrets,
                           std::size_t limit) {
    // Only the start is escaped, with enough after the limit to see a
    // secret across it: the whole escaped text is never made.
    std::string head;
    const std::size_t lookahead = support::longest_secret_form(secrets) + kLongestUnit;
    const std::size_t consumed = append_debug_escaped_prefix(head, text, limit + lookahead);
    out += '"';
    if (consumed == text.size() && head.size() <= limit) {
        out += head;
        out += '"';
        return;
    }
    const std::size_t shown = append_debug_escaped_prefix(out, text, safe_cut(head, limit, secrets));
    out += '"';
    append_left_out(out, text.size() - shown);
}

void append_bounded_debug_text(std::string& out, std::string_view rendered, std::span<const std::string> secrets,
                               std::size_t limit) {
    if (rendered.size() <= limit) {
        out += rendered;
        return;
    }
    const std::size_t cut = safe_cut(rendered, limit, secrets);
    out.append(rendered.substr(0, cut));
    append_left_out(out, rendered.size() - cut);
}

}  // namespace quorvan::models
