// The table itself: a small table of its own shows that the record handed to
// the run function is the one its arguments filled, and that a command
// cannot come before its group.

#include <any>
#include <array>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "command_line/parse_cli.hpp"
#include "test_support/record_text.hpp"
#include "test_support/run_context.hpp"

namespace zelk::command_line {
namespace {

// The fields cover each kind of argument in table(). The optional ones stay empty when not given,
// retries gets a table default, budget is required, force is a flag and rest takes the trailing
// words.
struct Deploy {
    std::optional<std::string> target;
    std::optional<std::int32_t> replicas;
    // Stays 0 in a default-built record. A parse stores the table's default "3" instead, as the
    // first test shows.
    std::int32_t retries = 0;
    double budget = 0.0;
    bool force = false;
    std::vector<std::string> rest;
};

// What run_deploy saw: how many times it ran and a copy of the last record it got.
struct Seen {
    int runs = 0;
    Deploy record;
};
// Global because the run function receives only the context and the record. Each test that reads
// it resets it first.
Seen seen;

// Counts the call and keeps the record, so a test can check that exactly one run got the parsed
// values.
Result<void> run_deploy(context::Context&, const Deploy& record) {
    ++seen.runs;
    seen.record = record;
    return {};
}

// A program of the tests' own: its root texts are not zelk's.
CommandTable tool(std::vector<CommandEntry> commands) {
    // The root entry holds the program name, the about text and the help for the words passed on.
    // That help shows as "[ARGS]..." in the root's help.
    return {RootEntry{"tool", "Tools for the tests", "Words for another program"}, std::move(commands)};
}

// The group "app" is listed before "app deploy". A command whose group is not listed earlier makes
// build_cli_command throw.
CommandTable table() {
    return tool({
        group("app", "Applications"),
        command("app deploy", "Deploy", &run_deploy,
                {
                    positional("target", &Deploy::target, "Where"),
                    option("replicas", &Deploy::replicas, 'r', "How many"),
                    with_default(option("retries", &Deploy::retries, std::nullopt, "Tries"), "3"),
                    required(option("budget", &Deploy::budget, 'b', "Price")),
                    flag("force", &Deploy::force, 'f', "Force"),
                    trailing("rest", &Deploy::rest, "The rest"),
                }),
    });
}

// "-fr 2" bundles the flag f with the option r, which takes the next word, and "$1.5" is a dollar
// price. "prod" fills target, and "x --y" after it goes into rest whole, hyphen word included.
TEST(TableEntries, TheRunFunctionGetsTheRecordItsArgumentsFilled) {
    // Clears the shared global so an earlier test's run cannot be counted here.
    seen = {};
    auto parsed = parse_cli(table(), {"zelk", "app", "deploy", "-fr", "2", "--budget=$1.5", "prod", "x", "--y"});
    ASSERT_TRUE(parsed) << parsed.error().message;
    ASSERT_TRUE(parsed->command);
    EXPECT_EQ(parsed->command->path, "app deploy");
    zelk_test::TestRun run;
    // The record reaches run as the type-erased value it was parsed into, and run hands it on as
    // the Deploy that run_deploy takes.
    ASSERT_TRUE(parsed->command->run(run.ctx, parsed->command->record));
    EXPECT_EQ(seen.runs, 1);
    EXPECT_EQ(seen.record.target, "prod");
    EXPECT_EQ(seen.record.replicas, 2);
    // retries is not on the command line, so the table's default "3" applies.
    EXPECT_EQ(seen.record.retries, 3);
    EXPECT_EQ(seen.record.budget, 1.5);
    EXPECT_TRUE(seen.record.force);
    EXPECT_EQ(seen.record.rest, (std::vector<std::string>{"x", "--y"}));
}

TEST(TableEntries, HelpAndUsageComeFromTheTable) {
    // The root's texts too; a command line without a program name takes the
    // root's.
    auto root = parse_cli(table(), {"", "--help"});
    // Help comes back as an error whose message is the help text, not as a successful parse.
    ASSERT_FALSE(root);
    // The empty program name is replaced by the root's name "tool" in the usage line.
    EXPECT_EQ(root.error().message,
              "Tools for the tests\n\nUsage: tool [ARGS]... [COMMAND]\n\nCommands:\n  app   Applications\n"
              "  help  Print this message or the help of the given subcommand(s)\n\nArguments:\n"
              "  [ARGS]...  Words for another program\n\nOptions:\n  -h, --help  Print help\n");
    // An empty argv is a successful parse with no command.
    auto unnamed = parse_cli(table(), {});
    ASSERT_TRUE(unnamed) << unnamed.error().message;
    EXPECT_FALSE(unnamed->command);

    auto help = parse_cli(table(), {"zelk", "app", "--help"});
    ASSERT_FALSE(help);
    // Here the given program name "zelk" is used, not the table's "tool".
    EXPECT_EQ(help.error().message,
              "Applications\n\nUsage: zelk app <COMMAND>\n\nCommands:\n  deploy  Deploy\n"
              "  help    Print this message or the help of the given subcommand(s)\n\nOptions:\n"
              "  -h, --help  Print help\n");
    auto missing = parse_cli(table(), {"zelk", "app", "deploy"});
    ASSERT_FALSE(missing);
    // The usage line lists options first, then required options, then the positional and the
    // trailing words.
    EXPECT_EQ(missing.error().message,
              "error: the following required arguments were not provided:\n  --budget <BUDGET>\n\n"
              "Usage: zelk app deploy [OPTIONS] --budget <BUDGET> [TARGET] [REST]...\n\n"
              "For more information, try '--help'.\n");
}

TEST(TableEntries, ACommandBeforeItsGroupIsAFaultOfTheTable) {
    // "nowhere deploy" names a group the table never declares.
    CommandTable orphan = tool({command("nowhere deploy", "Deploy", &run_deploy, {})});
    // The fault shows when the table is built, before any argument is read.
    EXPECT_THROW(build_cli_command(orphan), std::logic_error);
}

// One root-level command with a conflict, a minimum and a required option.
CommandTable marked_table() {
    return tool({
        command("deploy", "Deploy", &run_deploy,
                {
                    positional("target", &Deploy::target, "Where"),
                    conflicts_with(flag("force", &Deploy::force, 'f', "Force"), {"target"}),
                    at_least(option("replicas", &Deploy::replicas, 'r', "How many"), 2),
                    required(option("budget", &Deploy::budget, 'b', "Price")),
                }),
    });
}

// A conflict declared on one side holds both ways, and is reported before a
// missing required argument; a minimum holds for the marked option only.
TEST(TableEntries, MarksOfTheTableAreUsageErrors) {
    // Every usage error here ends with the same block, which is appended to each expected first
    // line.
    const std::string usage =
        "\n\nUsage: zelk deploy [OPTIONS] --budget <BUDGET> [TARGET]\n\n"
        "For more information, try '--help'.\n";
    // In the first two cases the argument given first is named first. The first case also lacks
    // --budget, yet the conflict is what gets reported. The third case shows the minimum 2, with
    // int32's largest value as the top of the range.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"zelk", "deploy", "-f", "prod"}, "error: the argument '--force' cannot be used with '[TARGET]'"},
        {{"zelk", "deploy", "prod", "-b1", "--force"}, "error: the argument '[TARGET]' cannot be used with '--force'"},
        {{"zelk", "deploy", "-r", "1", "-b", "1"},
         "error: invalid value '1' for '--replicas <REPLICAS>': 1 is not in 2..=2147483647"},
    };
    for (const auto& [argv, error] : cases) {
        auto parsed = parse_cli(marked_table(), argv);
        ASSERT_FALSE(parsed) << error;
        // Each of these is a usage error, not a help display.
        EXPECT_EQ(parsed.error().kind, ParseError::Kind::Usage);
        EXPECT_EQ(parsed.error().message, error + usage);
    }
    // A lone --force with enough replicas passes, and so does a target with neither --force nor
    // --replicas. The minimum is checked only when the option is given.
    for (const auto& argv : std::vector<std::vector<std::string>>{{"zelk", "deploy", "-f", "-b1", "-r2"},
                                                                  {"zelk", "deploy", "prod", "-b1"}}) {
        auto parsed = parse_cli(marked_table(), argv);
        EXPECT_TRUE(parsed) << parsed.error().message;
    }
}

TEST(TableEntries, AMarkThatCannotApplyIsAFaultOfTheTable) {
    // The conflict names "target", an id this command does not have.
    CommandTable unknown = tool({command("deploy", "Deploy", &run_deploy,
                                         {conflicts_with(flag("force", &Deploy::force, "Force"), {"target"})})});
    EXPECT_THROW(build_cli_command(unknown), std::logic_error);
    // An argument declared to conflict with itself.
    CommandTable itself = tool({command("deploy", "Deploy", &run_deploy,
                                        {conflicts_with(flag("force", &Deploy::force, "Force"), {"force"})})});
    EXPECT_THROW(build_cli_command(itself), std::logic_error);
    // A minimum placed on a double field, which the build refuses.
    CommandTable not_an_integer = tool(
        {command("deploy", "Deploy", &run_deploy, {at_least(option("budget", &Deploy::budget, 'b', "Price"), 1)})});
    EXPECT_THROW(build_cli_command(not_an_integer), std::logic_error);
}

enum class Tier { Free, Paid, Team };

// Listed in another order than the enum, so that a binding going by
// position instead of by text would store the wrong tier.
constexpr std::array<std::pair<std::string_view, Tier>, 3> kTierChoices{{
    {"team", Tier::Team},
    {"free", Tier::Free},
    {"paid", Tier::Paid},
}};

// tier stays empty when not given, while fallback keeps Free.
struct Subscribe {
    std::optional<Tier> tier;
    Tier fallback = Tier::Free;
};

// Filled by run_subscribe and reset before each case.
Subscribe subscribed;

Result<void> run_subscribe(context::Context&, const Subscribe& record) {
    subscribed = record;
    return {};
}

CommandTable choice_table() {
    return tool({
        command("subscribe", "Subscribe", &run_subscribe,
                {
                    choice("tier", &Subscribe::tier, 't', "Which tier", kTierChoices),
                    choice("fallback", &Subscribe::fallback, std::nullopt, "Tier after a lapse", kTierChoices),
                }),
    });
}

// The parser sees only the texts of a fixed-choice option; the record gets
// the value paired with the text given.
TEST(TableEntries, AChoiceStoresTheValuePairedWithItsText) {
    // Each case is an argv, the expected tier and the expected fallback. "-tteam" attaches the
    // text directly to the short letter.
    const std::vector<std::tuple<std::vector<std::string>, std::optional<Tier>, Tier>> cases = {
        {{"zelk", "subscribe"}, std::nullopt, Tier::Free},
        {{"zelk", "subscribe", "--tier", "paid"}, Tier::Paid, Tier::Free},
        {{"zelk", "subscribe", "-tteam", "--fallback=paid"}, Tier::Team, Tier::Paid},
        {{"zelk", "subscribe", "-t", "free", "--fallback", "team"}, Tier::Free, Tier::Team},
    };
    for (const auto& [argv, tier, fallback] : cases) {
        subscribed = {};
        auto parsed = parse_cli(choice_table(), argv);
        ASSERT_TRUE(parsed) << parsed.error().message;
        ASSERT_TRUE(parsed->command);
        zelk_test::TestRun run;
        ASSERT_TRUE(parsed->command->run(run.ctx, parsed->command->record));
        // The last word of argv identifies the failing case.
        EXPECT_EQ(subscribed.tier, tier) << argv.back();
        EXPECT_EQ(subscribed.fallback, fallback) << argv.back();
    }
}

TEST(TableEntries, AChoiceListsItsTextsInHelpAndErrors) {
    // -h, like --help, returns the help text as an error.
    auto help = parse_cli(choice_table(), {"zelk", "subscribe", "-h"});
    ASSERT_FALSE(help);
    // The possible values appear in kTierChoices order, not in the enum's order.
    EXPECT_NE(
        help.error().message.find("  -t, --tier <TIER>          Which tier [possible values: team, free, paid]\n"),
        std::string::npos)
        << help.error().message;
    // Choice texts are compared exactly, so "Paid" is refused and "paid" is offered as the near
    // match.
    auto wrong = parse_cli(choice_table(), {"zelk", "subscribe", "--tier", "Paid"});
    ASSERT_FALSE(wrong);
    EXPECT_EQ(wrong.error().message,
              "error: invalid value 'Paid' for '--tier <TIER>'\n  [possible values: team, free, paid]\n\n"
              "  tip: a similar value exists: 'paid'\n\nUsage: zelk subscribe [OPTIONS]\n\n"
              "For more information, try '--help'.\n");
}

// Each argument reads its field back as the values that would store it, so
// a record is shown field by field under its command's ids, and stored
// again from what is read it is the same record.
TEST(TableEntries, EachArgumentReadsItsFieldBack) {
    // The fields in order are target, replicas, retries, budget, force and rest.
    const Deploy full{"prod", 2, 3, 1.5, true, {"x", "--y"}};
    const Deploy bare{};
    const Subscribe chosen{Tier::Team, Tier::Paid};
    // Texts are quoted, absent optionals show as "-", and trailing words are listed in brackets.
    EXPECT_EQ(zelk_test::record_text(table(), full),
              R"(target="prod" replicas=2 retries=3 budget=1.5 force=true rest=["x" "--y"])");
    // bare keeps retries at 0. record_text shows the field as stored, not the table's default.
    EXPECT_EQ(zelk_test::record_text(table(), bare), "target=- replicas=- retries=0 budget=0 force=false rest=[]");
    // A choice field shows the text paired with its value, not the enum's number.
    EXPECT_EQ(zelk_test::record_text(choice_table(), chosen), R"(tier="team" fallback="paid")");
    EXPECT_EQ(zelk_test::record_text(choice_table(), Subscribe{}), R"(tier=- fallback="free")");
    // Subscribe is the record of no command in table(), which gives this fixed text.
    EXPECT_EQ(zelk_test::record_text(table(), chosen), "(a record that no command of the table takes)");

    const CommandTable deploy_table = table();
    // Index 1, because index 0 is the "app" group.
    const CommandEntry& deploy = deploy_table.commands.at(1);
    std::any again = deploy.new_record();
    // Each argument reads its own field from full and stores it into the fresh record.
    for (const auto& arg : deploy.args) arg.store(again, arg.load(std::any(full)));
    // The reference form of any_cast throws std::bad_any_cast if the record is not a Deploy.
    const auto& stored = std::any_cast<const Deploy&>(again);
    // Deploy has no ==, so its fields are compared as tuples.
    EXPECT_EQ(std::tie(stored.target, stored.replicas, stored.retries, stored.budget, stored.force, stored.rest),
              std::tie(full.target, full.replicas, full.retries, full.budget, full.force, full.rest));
}

}  // namespace
}  // namespace zelk::command_line
