#pragma once
// Interactive prompts drawn on standard error and answered on standard
// input. Each fails with an error value when either is not a terminal or
// the terminal cannot be read or written. While a prompt is shown the
// cursor is hidden and keys are read raw; Ctrl+C still raises SIGINT, which
// the signal watcher turns into the end of the run. Escape does not dismiss
// a prompt: only an answer ends it. Output the caller still holds is its
// own to put on screen first (the run's `context::Prompts` does).

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "term/terminal.hpp"
#include "util/command_error.hpp"

namespace zelk::term {

// Single choice. Up/Down or k/j move (wrapping), Home/End jump, Enter
// chooses. The cursor starts on `start_index` (0 when out of range). After
// the choice the list is cleared and "{prompt}: {item}" stays. Gives the
// chosen position; an empty list is an error.
Result<std::size_t> select_one(std::string_view prompt, const std::vector<std::string>& items,
                               std::size_t start_index = 0, PromptTerminal terminal = {});

// Multiple choice. Movement as in `select_one`, Space toggles the item under
// the cursor, Enter confirms. `marked` gives the marks at the start (missing
// entries are unmarked). Gives the marked positions in ascending order,
// possibly none. After confirming, "{prompt}: {items joined by ", "}" stays.
Result<std::vector<std::size_t>> select_many(std::string_view prompt, const std::vector<std::string>& items,
                                             const std::vector<bool>& marked = {}, PromptTerminal terminal = {});

// Yes/no question shown as "{prompt} [y/N] " or "{prompt} [Y/n] ". y or n
// answers, Enter takes `default_answer`, other keys are ignored. After the
// answer "{prompt} yes" or "{prompt} no" stays.
Result<bool> confirm(std::string_view prompt, bool default_answer, PromptTerminal terminal = {});

}  // namespace zelk::term
