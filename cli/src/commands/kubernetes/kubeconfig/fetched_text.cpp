#include "commands/kubernetes/kubeconfig/fetched_text.hpp"

#include <algorithm>
#include <cstddef>
#include <utility>

#include <fmt/format.h>

#include "support/text_excerpt.hpp"
#include "support/utf8.hpp"
#include "term/outside_text.hpp"
#include "util/text_writer.hpp"

namespace zelk::commands::kubernetes {

namespace {

namespace support = quorvan::support;

constexpr std::size_t kLimit = support::shown_text_limit;

// Kept past the limit, so that a unit that starts before it is seen whole:
// the longest unit of either form is 12 bytes ("\udb40\udc01").
constexpr std::size_t kLongestUnit = 16;

// Where a unit of fmt's debug form that starts at `pos` ends. Every
// backslash there starts an escape (one of the text is written "\\"):
// "\n" and the like, "\x85", "\u200b", "\U000e0001".
std::size_t debug_form_unit_end(std::string_view shown, std::size_t pos) noexcept {
    if (shown[pos] != '\\' || pos + 1 == shown.size()) return pos + support::decode_utf8_at(shown, pos).length;
    std::size_t length = 2;
    switch (shown[pos + 1]) {
        case 'x':
            length = 4;
            break;
        case 'u':
            length = 6;
            break;
        case 'U':
            length = 10;
            break;
        default:
            break;
    }
    return std::min(pos + length, shown.size());
}

// The start of a shown text, as much as `keep` bytes, and its whole length.
class ShownHead final : public util::TextWriter {
  public:
    explicit ShownHead(std::size_t keep) : keep_(keep) {}

    void write(std::string_view piece) override {
        if (head_.size() < keep_) head_.append(piece.substr(0, keep_ - head_.size()));
        size_ += piece.size();
    }

    const std::string& head() const { return head_; }
    std::size_t size() const { return size_; }

  private:
    std::size_t keep_;
    std::string head_;
    std::size_t size_ = 0;
};

// The start of `visible(text)` that an excerpt keeps, and how many bytes of
// that form it leaves out.
std::pair<std::string, std::size_t> visible_head(std::string_view text) {
    ShownHead shown(kLimit + kLongestUnit);
    term::write_visible(shown, text);
    if (shown.size() <= kLimit) return {shown.head(), 0};
    const std::size_t cut = support::excerpt_cut(shown.head(), kLimit, term::visible_unit_end, {});
    return {shown.head().substr(0, cut), shown.size() - cut};
}

}  // namespace

std::string quoted_excerpt(std::string_view text) {
    // The quotes, and the escaped text between them up to its excerpt. A
    // byte escapes to four at most ("\xff"): a short text, such as each of
    // thousands of arguments, takes a buffer its size, not the excerpt's.
    std::string head(2 + std::min(kLimit + kLongestUnit, 4 * text.size()), '\0');
    const auto made = fmt::format_to_n(head.data(), head.size(), "{:?}", text);
    head.resize(std::min(made.size, head.size()));
    const std::size_t escaped = made.size - 2;
    if (escaped <= kLimit) return head;
    const std::size_t cut = support::excerpt_cut(std::string_view(head).substr(1), kLimit, debug_form_unit_end, {});
    head.resize(1 + cut);
    head += '"';
    support::append_left_out(head, escaped - cut);
    return head;
}

std::string visible_excerpt(std::string_view text) {
    auto [out, left_out] = visible_head(text);
    if (left_out > 0) support::append_left_out(out, left_out);
    return out;
}

std::string single_quoted_excerpt(std::string_view text) {
    const auto [head, left_out] = visible_head(text);
    std::string out = "'" + head + "'";
    if (left_out > 0) support::append_left_out(out, left_out);
    return out;
}

}  // namespace zelk::commands::kubernetes
