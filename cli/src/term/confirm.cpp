/*
 * Asks a yes/no question in raw mode. It draws the prompt with the default answer in capitals,
 * then reads keys until y, n or Enter settles the answer. Finally it replaces the prompt with the
 * answer spelled out.
 */
#include <fmt/format.h>

#include "support/expected.hpp"
#include "term/keys.hpp"
#include "term/prompts.hpp"
#include "term/screen.hpp"

namespace zelk::term {

Result<bool> confirm(std::string_view prompt, bool default_answer, PromptTerminal terminal) {
    // The result is held in `raw` for the whole function, so keys stay raw until it returns.
    ZELK_TRY_ASSIGN(auto raw, RawMode::enter(terminal));

    Screen screen(terminal.output);
    ZELK_TRY(screen.draw({fmt::format("{} {} ", prompt, default_answer ? "[Y/n]" : "[y/N]")}));
    bool answer = default_answer;
    for (;;) {
        ZELK_TRY_ASSIGN(auto key, read_key(terminal.input));
        // Enter keeps default_answer, and any key other than y or n is ignored.
        if (key.key == Key::Enter) break;
        if (key.key != Key::Character) continue;
        if (key.character == 'y' || key.character == 'Y') {
            answer = true;
            break;
        }
        if (key.character == 'n' || key.character == 'N') {
            answer = false;
            break;
        }
    }
    ZELK_TRY(screen.finish(fmt::format("{} {}", prompt, answer ? "yes" : "no")));
    return answer;
}

}  // namespace zelk::term
