#include "models/bounded_text.hpp"

#include "models/debug_text.hpp"
#include "support/secret_redaction.hpp"

namespace quorvan::models {
namespace {

// The longest escape of one character ("\u{10ffff}"), and a little more.
constexpr std::size_t kLongestUnit = 16;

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
    const std::size_t cut = support::excerpt_cut(head, limit, debug_text_unit_end, secrets);
    const std::size_t shown = append_debug_escaped_prefix(out, text, cut);
    out += '"';
    support::append_left_out(out, text.size() - shown);
}

void append_bounded_debug_text(std::string& out, std::string_view rendered, std::span<const std::string> secrets,
                               std::size_t limit) {
    support::append_excerpt(out, rendered, debug_text_unit_end, secrets, limit);
}

}  // namespace quorvan::models
