/*
 * Drives the prompts select_one, select_many and confirm inside a child process on a
 * pseudo-terminal. The tests send raw key bytes and check both the returned answer and the drawn
 * output. In the child, answer_of turns each Result into one string, such as "2", "[0,2]", "yes"
 * or "error:…", so the parent compares a single value. report also appends whether the terminal
 * mode matched before and after the prompt. The parent waits for drawn text with expect before
 * sending keys. Separate tests cover Ctrl+C through a signal-waiting thread, descriptors that are
 * not terminals, hang-up and an empty list.
 */
#include "term/prompts.hpp"

#include <csignal>
#include <thread>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "term/colour.hpp"
#include "test_support/pty_child.hpp"
#include "util/exit_cleanup.hpp"

namespace zelk::term {
namespace {

using testing::is_cooked;
using testing::PtyChild;

// Tests wait for the last item's text before sending keys, and take it as the sign that the whole
// list is on screen.
const std::vector<std::string> three_items = {"alpha (proj_1)", "beta (proj_2)", "gamma (proj_3)"};

// Runs a prompt in the child and reports "<answer> <whether the mode came back>".
std::string report(const std::function<std::string()>& prompt) {
    // Snapshots the mode before the prompt and compares only the local and input flag words
    // afterwards, so a prompt that leaves them altered reports "changed".
    termios before{};
    tcgetattr(STDIN_FILENO, &before);
    const std::string answer = prompt();
    termios after{};
    tcgetattr(STDIN_FILENO, &after);
    const bool restored = before.c_lflag == after.c_lflag && before.c_iflag == after.c_iflag;
    return fmt::format("{} {}", answer, restored ? "restored" : "changed");
}

// Each overload turns a Result into one comparable string: the value, or "error:" followed by the
// error's message.
std::string answer_of(const Result<std::size_t>& r) { return r ? std::to_string(*r) : "error:" + r.error().message(); }
std::string answer_of(const Result<bool>& r) { return r ? (*r ? "yes" : "no") : "error:" + r.error().message(); }
// A list of indices prints as "[0,2]", and an empty one as "[]".
std::string answer_of(const Result<std::vector<std::size_t>>& r) {
    if (!r) return "error:" + r.error().message();
    return fmt::format("[{}]", fmt::join(*r, ","));
}

// One keyed case: the start index handed to select_one (select_many ignores it), the raw bytes to
// send and the expected report string.
struct SelectCase {
    const char* name;
    std::size_t start;
    std::string keys;
    std::string chosen;
};

TEST(SelectOne, MovesWithKeysAndChoosesOnEnter) {
    // "\x1b[A" and "\x1b[B" are cursor up and down, and "\x1bOB" is the application-mode form of
    // down. Traced from 0, "jjk" visits 1, 2, 1, so "\n" picks 1. From 2, down wraps to 0. Start 7
    // lies outside three items, so the cursor begins at 0.
    const SelectCase cases[] = {
        {"enter takes the first item", 0, "\r", "0 restored"},
        {"arrow down twice", 0, "\x1b[B\x1b[B\r", "2 restored"},
        {"j and k", 0, "jjk\n", "1 restored"},
        {"arrow up wraps to the last", 0, "\x1b[A\r", "2 restored"},
        {"down wraps to the first", 2, "\x1b[B\r", "0 restored"},
        {"start index is highlighted", 1, "\r", "1 restored"},
        {"out of range start falls back to the first", 7, "\r", "0 restored"},
        {"application cursor keys and end", 0, "\x1bOB\x1b[F\r", "2 restored"},
        {"other keys are ignored", 0, "xq\x1b[C\r", "0 restored"},
        {"ctrl+z and ctrl+\\ are plain keys", 1, "\x1a\x1c\r", "1 restored"},
    };
    for (const auto& c : cases) {
        // A new child for each case, so one case's terminal state cannot carry into the next.
        PtyChild child(
            [&] { return report([&] { return answer_of(select_one("Select project", three_items, c.start)); }); });
        // Keys are sent only once the last item is drawn, so the running prompt reads them.
        child.expect("gamma (proj_3)");
        child.send(c.keys);
        child.finish();
        EXPECT_EQ(child.result(), c.chosen) << c.name;
    }
}

TEST(SelectOne, HidesCursorAndLeavesPromptWithChoice) {
    PtyChild child([] { return answer_of(select_one("Select cluster", three_items, 0)); });
    // expect returns a position in the output. Passing it to a later expect makes that match count
    // only text written after it, so the final line cannot match the header drawn first.
    const auto drawn = child.expect("> alpha (proj_1)");
    child.send("\x1b[B\r");
    const auto done = child.expect("Select cluster: beta (proj_2)", drawn);
    child.expect(show_cursor, done);
    child.finish();
    EXPECT_EQ(child.result(), "1");
    const auto& out = child.output();
    // The cursor is hidden before the prompt's header first appears.
    EXPECT_LT(out.find(hide_cursor), out.find("Select cluster:"));
    // The list is gone: everything after the final line is the cursor and newline.
    EXPECT_EQ(out.substr(out.rfind("Select cluster: beta (proj_2)")),
              fmt::format("Select cluster: beta (proj_2){}\r\n{}", reset_attributes, show_cursor));
    EXPECT_TRUE(is_cooked(child.mode()));
}

TEST(SelectOne, EscapeDoesNotDismiss) {
    PtyChild child([] { return answer_of(select_one("Select bid", three_items, 0)); });
    const auto drawn = child.expect("gamma");
    // A lone Escape byte must be read as an ignored key, not as a cancel.
    child.send("\x1b");
    // The picker draws again after each key: once it has, the Escape was read
    // alone, and the next key cannot be taken as the rest of a sequence.
    child.expect("gamma", drawn);
    child.send("j\r");
    child.finish();
    EXPECT_EQ(child.result(), "1");
}

TEST(SelectOne, LongListScrollsToTheCursor) {
    std::vector<std::string> items;
    for (int i = 0; i < 30; ++i) items.push_back(fmt::format("node-{}", i));
    // The pseudo-terminal has 10 rows, fewer than the 30 items, so only a window of them is drawn.
    PtyChild child([&] { return answer_of(select_one("Select instance", items, 0)); }, 10);
    const auto drawn = child.expect("> node-0");
    EXPECT_EQ(child.output().find("node-29"), std::string::npos);  // below the window at first
    // Up from the first item wraps to node-29, so the window has to scroll to the end of the list.
    child.send("\x1b[A");
    child.expect("> node-29", drawn);
    child.send("\r");
    child.finish();
    EXPECT_EQ(child.result(), "29");
}

TEST(SelectOne, ItemsThatWrapShowFewerAtOnce) {
    // 10 rows of 20 columns: each item takes two rows, so four fit beside the
    // prompt, and every redraw can still climb back over the whole drawing.
    std::vector<std::string> items;
    for (int i = 0; i < 20; ++i) items.push_back(fmt::format("node-{:02} {}", i, std::string(16, 'x')));
    // Each item is 24 characters, 26 with its marker. On 20 columns that is two rows each, so four
    // items plus the "Pick:" row take 9 of the 10 rows. A fifth item would need 11.
    PtyChild child([&] { return answer_of(select_one("Pick", items, 0)); }, 10, 20);
    const auto drawn = child.expect("node-03");
    EXPECT_EQ(child.output().find("node-04"), std::string::npos);
    child.send("\x1b[A");
    child.expect("> node-19", drawn);
    // After the wrap the window shows node-16 to node-19, so node-15 must not appear in the
    // redraw.
    EXPECT_EQ(child.output().find("node-15", drawn), std::string::npos);
    child.send("\r");
    child.finish();
    EXPECT_EQ(child.result(), "19");
}

TEST(SelectOne, RedrawClearsWrappedRows) {
    // On a 10-column terminal: "P:" one row, "> " plus 25 characters three rows,
    // "  b" one row. The redraw climbs four rows before clearing.
    PtyChild child([] { return answer_of(select_one("P", {std::string(25, 'a'), "b"}, 0)); }, 24, 10);
    const auto drawn = child.expect("  b");
    child.send("j");
    // Matching the exact bytes checks the number of rows climbed, not merely that something was
    // erased.
    child.expect("\r\x1b[4A\x1b[J", drawn);
    child.send("\r");
    child.finish();
    EXPECT_EQ(child.result(), "1");
}

TEST(SelectOne, ColouredItemsAreDrawnAsGiven) {
    // Items carry their own colour escapes, and the prompt draws them unchanged after the "> "
    // marker.
    const std::vector<std::string> items = {red("old [unavailable]"), grey("--- Show 3 more ---")};
    PtyChild child([&] { return answer_of(select_one("Select instance", items, 0)); });
    child.expect("> \x1b[31mold [unavailable]\x1b[0m");
    child.send("\r");
    child.finish();
    EXPECT_EQ(child.result(), "0");
}

TEST(SelectMany, SpaceTogglesEnterConfirms) {
    // Space toggles the highlighted item, and the result lists the marked indices in ascending
    // order. Traced, "  j \r" marks and unmarks item 0, moves to 1 and marks it, giving [1].
    const SelectCase cases[] = {
        {"nothing marked", 0, "\r", "[] restored"},
        {"first and third", 0, " \x1b[B\x1b[B \r", "[0,2] restored"},
        {"third then first comes back ascending", 0, "\x1b[B\x1b[B \x1b[A\x1b[A \r", "[0,2] restored"},
        {"toggling twice unmarks", 0, "  j \r", "[1] restored"},
    };
    for (const auto& c : cases) {
        PtyChild child([&] {
            return report([&] { return answer_of(select_many("Select SSH key(s) to authorize", three_items)); });
        });
        child.expect("[ ] gamma (proj_3)");
        child.send(c.keys);
        child.finish();
        EXPECT_EQ(child.result(), c.chosen) << c.name;
    }
}

TEST(SelectMany, StartsWithGivenMarksAndLeavesSummary) {
    // {false, true} starts with item 1 marked and gamma unmarked. Down twice and Space marks
    // gamma, so the result is [1,2].
    PtyChild child([] { return answer_of(select_many("Select keys", three_items, {false, true})); });
    const auto drawn = child.expect("[x] beta (proj_2)");
    child.send("\x1b[B\x1b[B \r");
    // The summary joins the marked items' text with ", ", and each item is followed by an
    // attribute reset.
    child.expect(fmt::format("Select keys: beta (proj_2){0}, gamma (proj_3){0}\r\n", reset_attributes), drawn);
    child.finish();
    EXPECT_EQ(child.result(), "[1,2]");
    EXPECT_TRUE(is_cooked(child.mode()));
}

struct ConfirmCase {
    const char* name;
    bool default_answer;
    std::string keys;
    std::string answer;
};

TEST(Confirm, KeysAndDefaultAnswer) {
    // y and N answer at once without Enter, and letter case does not matter. Enter takes the
    // default, which also decides the capital letter in the hint.
    const ConfirmCase cases[] = {
        {"enter takes default no", false, "\r", "no restored"},
        {"enter takes default yes", true, "\r", "yes restored"},
        {"y", false, "y", "yes restored"},
        {"capital N", true, "N", "no restored"},
        {"other keys ignored", false, "x\x1b[A\r", "no restored"},
    };
    for (const auto& c : cases) {
        PtyChild child([&] { return report([&] { return answer_of(confirm("Cancel bid 'a'?", c.default_answer)); }); });
        child.expect(c.default_answer ? "Cancel bid 'a'? [Y/n] " : "Cancel bid 'a'? [y/N] ");
        child.send(c.keys);
        child.finish();
        EXPECT_EQ(child.result(), c.answer) << c.name;
    }
}

TEST(Confirm, LeavesQuestionWithAnswer) {
    PtyChild child([] { return answer_of(confirm("Do you want to continue?", true)); });
    const auto drawn = child.expect("[Y/n] ");
    child.send("n");
    // The question stays on screen, followed by the answer as a word.
    child.expect("Do you want to continue? no\r\n", drawn);
    child.finish();
    EXPECT_EQ(child.result(), "no");
}

// Ctrl+C stays a signal; the watcher's exit path puts the saved mode back.
TEST(Prompts, CtrlCRaisesSigintAndTheSavedModeIsRestored) {
    // Each prompt is paired with text that shows it has finished drawing.
    struct Shown {
        std::function<std::string()> prompt;
        const char* drawn;
    };
    const Shown prompts[] = {
        {[] { return answer_of(select_one("Select project", three_items, 0)); }, "> alpha"},
        {[] { return answer_of(select_many("Select keys", three_items)); }, "[ ] gamma"},
        {[] { return answer_of(confirm("Continue?", false)); }, "[y/N] "},
    };
    for (const auto& shown : prompts) {
        PtyChild child([&] {
            // SIGINT is blocked before the watcher starts, so the new thread inherits the mask and
            // sigwait receives the signal instead of a default handler ending the process.
            sigset_t interrupt;
            sigemptyset(&interrupt);
            sigaddset(&interrupt, SIGINT);
            pthread_sigmask(SIG_BLOCK, &interrupt, nullptr);
            std::thread([interrupt] {
                int signal_number = 0;
                sigwait(&interrupt, &signal_number);
                util::end_process_for_signal(signal_number);
            }).detach();
            return shown.prompt();
        });
        // Waits for hide_cursor and then for the drawn text after it, so the mode is read while
        // the prompt is showing.
        child.expect(shown.drawn, child.expect(hide_cursor));
        const auto shown_mode = child.mode();
        EXPECT_FALSE(is_cooked(shown_mode));
        EXPECT_EQ(shown_mode.c_cc[VSUSP], _POSIX_VDISABLE);
        EXPECT_EQ(shown_mode.c_cc[VQUIT], _POSIX_VDISABLE);
        // "\x03" is Ctrl+C, which the terminal turns into SIGINT for the child.
        child.send("\x03");
        const int status = child.finish();
        ASSERT_TRUE(WIFEXITED(status)) << shown.drawn;
        // 130 is 128 plus SIGINT's number 2, the usual exit status for an interrupt.
        EXPECT_EQ(WEXITSTATUS(status), 130);
        // The prompt never returned, so the child reported no answer.
        EXPECT_EQ(child.result(), "");
        // Even when interrupted, the output shows the cursor again and resets attributes.
        EXPECT_NE(child.output().find("\x1b[?25h\x1b[0m"), std::string::npos);
        EXPECT_TRUE(is_cooked(child.mode())) << shown.drawn;
    }
}

TEST(Prompts, FailWithoutATerminal) {
    // Pipe ends are not terminals, while the pty's slave end is one.
    int input[2];
    int output[2];
    ASSERT_EQ(pipe(input), 0);
    ASSERT_EQ(pipe(output), 0);
    int master = -1;
    int slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    termios before{};
    tcgetattr(slave, &before);

    // Every pairing has at least one end that is not a terminal, and each must fail the same way.
    const PromptTerminal terminals[] = {
        {input[0], output[1]},  // neither is a terminal
        {slave, output[1]},     // keys from a terminal, drawing into a pipe
        {input[0], slave},      // drawing on a terminal, keys from a pipe
    };
    for (const auto& t : terminals) {
        EXPECT_EQ(answer_of(select_one("Select project", three_items, 0, t)), "error:The terminal is not interactive");
        EXPECT_EQ(answer_of(select_many("Select keys", three_items, {}, t)), "error:The terminal is not interactive");
        EXPECT_EQ(answer_of(confirm("Continue?", false, t)), "error:The terminal is not interactive");
    }
    // Nothing was drawn and the terminal's mode was never touched.
    close(output[1]);
    char byte = 0;
    // With the write end closed, a read returning 0 means end of file, so no byte was drawn into
    // the pipe.
    EXPECT_EQ(read(output[0], &byte, 1), 0);
    termios after{};
    tcgetattr(slave, &after);
    EXPECT_EQ(before.c_lflag, after.c_lflag);
    for (int fd : {input[0], input[1], output[0], master, slave}) close(fd);
}

TEST(Prompts, HungUpTerminalIsAnError) {
    PtyChild child([] {
        // Ignoring SIGHUP keeps the child alive after the hang-up, so the prompt sees a failed
        // read and returns it as an error.
        signal(SIGHUP, SIG_IGN);
        return answer_of(select_one("Select project", three_items, 0));
    });
    child.expect("gamma");
    child.hang_up();
    child.finish();
    // rfind at position 0 checks only that the result starts with this text, so any detail after
    // it may vary.
    EXPECT_EQ(child.result().rfind("error:Failed to read from the terminal", 0), 0u) << child.result();
}

TEST(Prompts, EmptyListIsAnError) {
    // An empty list is an error rather than a prompt with nothing to pick.
    PtyChild child([] { return answer_of(select_one("Select project", {}, 0)); });
    child.finish();
    EXPECT_EQ(child.result(), "error:There are no items to choose from");
}

}  // namespace
}  // namespace zelk::term
