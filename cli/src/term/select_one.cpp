/*
 * Runs the single-choice picker. It refuses an empty list and sizes the page so the tallest
 * wrapped item still fits. It then redraws the visible window and lets ListView move the cursor
 * until Enter picks the item under it.
 */
#include <fmt/format.h>

#include "support/expected.hpp"
#include "term/colour.hpp"
#include "term/keys.hpp"
#include "term/list_view.hpp"
#include "term/prompts.hpp"
#include "term/screen.hpp"

namespace zelk::term {
namespace {

// "> " before each item.
constexpr std::size_t marker_width = 2;

std::vector<std::string> picker_lines(std::string_view prompt, const std::vector<std::string>& items,
                                      const ListView& view) {
    std::vector<std::string> lines;
    lines.push_back(fmt::format("{}:", prompt));
    for (std::size_t i = view.first_visible(); i < view.end_visible(); ++i) {
        // The reset keeps a coloured item from bleeding into the next line.
        lines.push_back(
            fmt::format("{} {}{}", i == view.cursor() ? '>' : ' ', single_line(items[i]), reset_attributes));
    }
    return lines;
}

}  // namespace

Result<std::size_t> select_one(std::string_view prompt, const std::vector<std::string>& items, std::size_t start_index,
                               PromptTerminal terminal) {
    // This is checked before raw mode is entered, so an empty list fails without touching the
    // terminal.
    if (items.empty()) return fail("There are no items to choose from");
    ZELK_TRY_ASSIGN(auto raw, RawMode::enter(terminal));

    Screen screen(terminal.output);
    // Every item is measured after the marker, so the page never draws taller than the screen,
    // which Screen could not climb back over.
    const std::size_t item_rows = tallest_item_rows(items, marker_width, terminal_columns(terminal.output));
    ListView view(items.size(), start_index, picker_page_size(terminal_rows(terminal.output), items.size(), item_rows));
    for (;;) {
        ZELK_TRY(screen.draw(picker_lines(prompt, items, view)));
        ZELK_TRY_ASSIGN(auto key, read_key(terminal.input));
        if (key.key == Key::Enter) break;
        // Keys that are not movement, Escape included, are ignored, so only Enter ends the prompt.
        view.move(key);
    }
    const std::size_t chosen = view.cursor();
    ZELK_TRY(screen.finish(fmt::format("{}: {}{}", prompt, single_line(items[chosen]), reset_attributes)));
    return chosen;
}

}  // namespace zelk::term
