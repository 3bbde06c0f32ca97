/*
 * Hands each question of the terminal prompter unchanged to the matching function of term/, which
 * returns the chosen index, the chosen indices or the yes-or-no answer, or an error. Standard
 * output is flushed before this by Prompts, not here.
 */
#include "context/prompter.hpp"

#include "term/prompts.hpp"

namespace zelk::context {

Result<std::size_t> TerminalPrompter::select_one(std::string_view prompt, const std::vector<std::string>& items,
                                                 std::size_t start_index) {
    return term::select_one(prompt, items, start_index);
}

Result<std::vector<std::size_t>> TerminalPrompter::select_many(std::string_view prompt,
                                                               const std::vector<std::string>& items,
                                                               const std::vector<bool>& marked) {
    return term::select_many(prompt, items, marked);
}

Result<bool> TerminalPrompter::confirm(std::string_view prompt, bool default_answer) {
    return term::confirm(prompt, default_answer);
}

}  // namespace zelk::context
