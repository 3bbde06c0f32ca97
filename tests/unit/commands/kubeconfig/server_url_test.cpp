/*
 * Tests `read_server_url`, which either accepts a kubeconfig server or refuses it with a short
 * reason naming what in its scheme, host or port does not read. For each accepted server, the test
 * also checks what `rewrite_server` writes with a new host. In the expected rewrites, the user
 * information and host are replaced together and the port is kept.
 */
#include "commands/kubernetes/kubeconfig/server_url.hpp"

#include <string>

#include <gtest/gtest.h>

#include "commands/kubernetes/kubeconfig/rename.hpp"

namespace zelk::commands::kubernetes {
namespace {

// Reading and rewriting must agree: each server either reads and is rewritten as listed, or is
// refused with the listed reason.
TEST(KubeconfigServerUrl, TheWholeAuthorityIsReplacedOrTheServerRefused) {
    struct Case {
        const char* server;
        const char* written;  // nullptr: refused
        const char* refused;
    } const cases[] = {
        // User information, up to the last '@', goes with the old host.
        {"https://a:b@10.0.0.5:6443", "https://203.0.113.7:6443", nullptr},
        {"https://a:b@10.0.0.5/p", "https://203.0.113.7", nullptr},
        {"https://a@b:c@10.0.0.5:6443/p", "https://203.0.113.7:6443/p", nullptr},
        {"https://u:p@[fd00::1]:6443", "https://203.0.113.7:6443", nullptr},
        {"https://[a]b@10.0.0.5:6443", "https://203.0.113.7:6443", nullptr},
        // The authority ends at the first '/', '?' or '#'.
        {"https://10.0.0.5:6443?x=a:b@c", "https://203.0.113.7:6443?x=a:b@c", nullptr},
        {"https://10.0.0.5:6443#a:b@c", "https://203.0.113.7:6443#a:b@c", nullptr},
        {"https://10.0.0.5:/p", "https://203.0.113.7:/p", nullptr},
        {"https://@:6443", "https://203.0.113.7:6443", nullptr},
        {"u:p@10.0.0.5:6443", "u:p@10.0.0.5:6443", nullptr},
        {"10.0.0.5/a://b", nullptr, "what comes before \"://\" is not a scheme"},
        {"://10.0.0.5", nullptr, "what comes before \"://\" is not a scheme"},
        {"https://[fd00::1:6443", nullptr, "its IPv6 host has no closing bracket"},
        {"https://u@[fd00::1]x:6443", nullptr, "only a port may follow its bracketed host"},
        {"https://a:b:6443", nullptr, "its port is not a number"},
        {"https://10.0.0.5:6443x/p", nullptr, "its port is not a number"},
        {"https://a]b:6443", nullptr, "its host holds a bracket"},
        // A port is what kubectl dials: a number from 1 to 65535, leading
        // zeros read past; an empty one is the scheme's default (above).
        {"https://10.0.0.5:1", "https://203.0.113.7:1", nullptr},
        {"https://10.0.0.5:65535/p", "https://203.0.113.7:65535/p", nullptr},
        {"https://10.0.0.5:00443", "https://203.0.113.7:00443", nullptr},
        {"https://[fd00::1]:0000000000006443", "https://203.0.113.7:0000000000006443", nullptr},
        {"https://10.0.0.5:0", nullptr, "its port is not between 1 and 65535"},
        {"https://10.0.0.5:0000/p", nullptr, "its port is not between 1 and 65535"},
        {"https://10.0.0.5:65536", nullptr, "its port is not between 1 and 65535"},
        {"https://[fd00::1]:99999", nullptr, "its port is not between 1 and 65535"},
        {"https://10.0.0.5:100000", nullptr, "its port is not between 1 and 65535"},
        // Numbers that wrap round to 1 in 32 and 64 bits.
        {"https://10.0.0.5:4294967297", nullptr, "its port is not between 1 and 65535"},
        {"https://10.0.0.5:18446744073709551617", nullptr, "its port is not between 1 and 65535"},
    };
    // Digits far past any number's width.
    const std::string long_port = "https://10.0.0.5:" + std::string(2 << 20, '9');
    // Two MiB of nines must still be judged out of range, rather than being read as some port that
    // fits.
    const auto long_read = read_server_url(long_port);
    ASSERT_FALSE(long_read);
    EXPECT_EQ(long_read.error(), "its port is not between 1 and 65535");

    // For an accepted server, the rewrite drops any user information, keeps the port with its
    // leading zeros, and returns a server without a scheme unchanged.
    for (const auto& c : cases) {
        const auto read = read_server_url(c.server);
        if (c.refused) {
            ASSERT_FALSE(read) << c.server;
            EXPECT_EQ(read.error(), c.refused) << c.server;
        } else {
            EXPECT_TRUE(read) << c.server;
            EXPECT_EQ(rewrite_server(c.server, "203.0.113.7"), c.written) << c.server;
        }
    }
}

}  // namespace
}  // namespace zelk::commands::kubernetes
