/*
 * Runs the multiple-choice picker. Marks are copied from the caller and padded to the item count.
 * Each loop draws the visible window and reads a key: Space toggles the mark under the cursor, and
 * any other key goes to ListView, until Enter. The marked items are then joined into the final
 * line, and their positions are returned in ascending order.
 */
#include <fmt/format.h>

#include "support/expected.hpp"
#include "support/join.hpp"
#include "term/colour.hpp"
#include "term/keys.hpp"
#include "term/list_view.hpp"
#include "term/prompts.hpp"
#include "term/screen.hpp"

namespace zelk::term {
namespace {

// "> [x] " before each item.
constexpr std::size_t marker_width = 6;

std::vector<std::string> picker_lines(std::string_view prompt, const std::vector<std::string>& items,
                                      const std::vector<bool>& marks, const ListView& view) {
    std::vector<std::string> lines;
    lines.push_back(fmt::format("{}:", prompt));
    for (std::size_t i = view.first_visible(); i < view.end_visible(); ++i) {
        lines.push_back(fmt::format("{} [{}] {}{}", i == view.cursor() ? '>' : ' ', marks[i] ? 'x' : ' ',
                                    single_line(items[i]), reset_attributes));
    }
    return lines;
}

}  // namespace

Result<std::vector<std::size_t>> select_many(std::string_view prompt, const std::vector<std::string>& items,
                                             const std::vector<bool>& marked, PromptTerminal terminal) {
    ZELK_TRY_ASSIGN(auto raw, RawMode::enter(terminal));

    std::vector<bool> marks(items.size(), false);
    // Entries of marked beyond the items are ignored, and items with no entry stay unmarked.
    for (std::size_t i = 0; i < items.size() && i < marked.size(); ++i) marks[i] = marked[i];

    Screen screen(terminal.output);
    const std::size_t item_rows = tallest_item_rows(items, marker_width, terminal_columns(terminal.output));
    ListView view(items.size(), 0, picker_page_size(terminal_rows(terminal.output), items.size(), item_rows));
    for (;;) {
        ZELK_TRY(screen.draw(picker_lines(prompt, items, marks, view)));
        ZELK_TRY_ASSIGN(auto key, read_key(terminal.input));
        if (key.key == Key::Enter) break;
        // An empty list has no cursor item to toggle. It can still be confirmed and yields no
        // positions.
        if (key.key == Key::Space && !items.empty()) {
            marks[view.cursor()] = !marks[view.cursor()];
        } else {
            view.move(key);
        }
    }

    std::vector<std::size_t> chosen;
    std::vector<std::string> shown;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (!marks[i]) continue;
        // The reset after each name keeps an item's colour from spreading to the separator and the
        // next name.
        shown.push_back(single_line(items[i]) + std::string(reset_attributes));
        chosen.push_back(i);
    }
    ZELK_TRY(screen.finish(fmt::format("{}: {}", prompt, quorvan::support::join(shown, ", "))));
    return chosen;
}

}  // namespace zelk::term
