#include <fmt/format.h>

#include "term/keys.hpp"
#include "term/prompts.hpp"
#include "term/screen.hpp"

namespace zelk::term {

Result<bool> confirm(std::string_view prompt, bool default_answer, PromptTerminal terminal) {
    auto raw = RawMode::enter(terminal);
    if (!raw) return tl::unexpected(std::move(raw.error()));

    Screen screen(terminal.output);
    if (auto drawn = screen.draw({fmt::format("{} {} ", prompt, default_answer ? "[Y/n]" : "[y/N]")}); !drawn) {
        return tl::unexpected(std::move(drawn.error()));
    }
    bool answer = default_answer;
    for (;;) {
        auto key = read_key(terminal.input);
        if (!key) return tl::unexpected(std::move(key.error()));
        if (key->key == Key::Enter) break;
        if (key->key != Key::Character) continue;
        if (key->character == 'y' || key->character == 'Y') {
            answer = true;
            break;
        }
        if (key->character == 'n' || key->character == 'N') {
            answer = false;
            break;
        }
    }
    if (auto done = screen.finish(fmt::format("{} {}", prompt, answer ? "yes" : "no")); !done) {
        return tl::unexpected(std::move(done.error()));
    }
    return answer;
}

}  // namespace zelk::term
