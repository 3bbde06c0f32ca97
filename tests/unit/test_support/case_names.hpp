#pragma once
// Readable names for the cases of a parametrised suite. Each case carries a
// short label that says what it checks; the suite's name generator turns the
// label into the case's GoogleTest name, so a failure names the case and
// `ctest -R` selects it. Without a generator a case is named by its index,
// and printed as the bytes of its parameter (heap addresses included).
//
//     struct Case { std::string label; ... };
//     INSTANTIATE_TEST_SUITE_P(Ssh, ParseCliRecords, ::testing::Values(Case{"bid_and_command", ...}),
//                              zelk_test::by_label);
//
// GoogleTest itself refuses two cases of one suite with the same name, and
// an empty one: the binary stops at start-up, naming the file and line.
//
// GoogleTest also prints the case itself, in `--gtest_list_tests` and in
// every failure of it, as the bytes of its object. `PrintTo` below prints
// its label instead; a suite brings it in beside its case type with
// `using zelk_test::PrintTo;`, where GoogleTest looks for a printer.

#include <ostream>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace zelk_test {

// The label with each run of characters outside [A-Za-z0-9] turned into one
// "_", and none left at either end: "k8s ssh -i=k" gives "k8s_ssh_i_k".
inline std::string test_name(std::string_view label) {
    std::string name;
    bool gap = false;
    for (const char c : label) {
        const bool word = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!word) {
            gap = true;
            continue;
        }
        if (gap && !name.empty()) name += '_';
        gap = false;
        name += c;
    }
    return name;
}

// The name generator for a case type with a `label` member.
struct ByLabel {
    template <class Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
        return test_name(info.param.label);
    }
};
inline constexpr ByLabel by_label{};

template <class Case>
requires requires(const Case& c) { std::string_view(c.label); }
void PrintTo(const Case& c, std::ostream* os) { *os << c.label; }

}  // namespace zelk_test
