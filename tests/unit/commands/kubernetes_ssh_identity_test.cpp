/*
 * Checks that is_plain_file_name accepts dotfiles and names with spaces or inner dots, and rejects
 * an empty name, ".", "..", any name with a slash, and a name with an embedded NUL byte.
 */
#include <gtest/gtest.h>

#include "commands/kubernetes/ssh_identity.hpp"

namespace zelk::commands::kubernetes {
namespace {

TEST(PlainFileName, OnlyOneEntryInsideTheFolder) {
    for (std::string_view good : {"id_rsa", "my key", ".hidden", "..pem", "a.b"}) EXPECT_TRUE(is_plain_file_name(good));
    for (std::string_view bad : {"", ".", "..", "../x", "a/b", "/etc/passwd", "x/"})
        EXPECT_FALSE(is_plain_file_name(bad)) << bad;
    EXPECT_FALSE(is_plain_file_name(std::string_view("a\0b", 3)));
}

}  // namespace
}  // namespace zelk::commands::kubernetes
