#include "yaml/composer.hpp"

#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace zelk::yaml {
namespace {

// Ten aliases of the level below on each of `levels` levels over one
// scalar of `width` bytes: the text stays small, the tree does not.
std::string alias_bomb(std::size_t width, int levels) {
    std::string text = fmt::format("a0: &a0 {}\n", std::string(width, 'x'));
    for (int level = 1; level <= levels; ++level) {
        text += fmt::format("a{0}: &a{0} [", level);
        for (int i = 0; i < 10; ++i) text += fmt::format("{}*a{}", i ? ", " : "", level - 1);
        text += "]\n";
    }
    return text;
}

TEST(YamlComposer, AliasesAreBoundedByTheSizeTheyProduce) {
    // A 300 kB scalar copied 10 times per level: few nodes, gigabytes of text.
    const auto wide = compose_first_document(alias_bomb(300000, 3));
    ASSERT_FALSE(wide.has_value());
    EXPECT_NE(wide.error().message().find("aliases expand to more than"), std::string::npos) << wide.error().message();

    // Many small nodes: the node count still applies.
    const auto deep = compose_first_document(alias_bomb(1, 6));
    ASSERT_FALSE(deep.has_value());

    // Small documents may not grow far past their own size either.
    const auto small = compose_first_document(alias_bomb(100, 2));
    ASSERT_FALSE(small.has_value());
    Limits generous;
    generous.max_alias_growth = 1000;
    EXPECT_TRUE(compose_first_document(alias_bomb(100, 2), generous).has_value());

    // Ordinary reuse of an anchor reads fine, the copies in full.
    const auto reuse = compose_first_document("ca: &ca LS0tLS1CRUdJTg==\none: *ca\ntwo: *ca\n");
    ASSERT_TRUE(reuse.has_value()) << reuse.error().message();
    ASSERT_EQ(reuse->root->entries.size(), 3u);
    EXPECT_EQ(reuse->root->entries[2].value.text, "LS0tLS1CRUdJTg==");
}

TEST(YamlComposer, NestingAndStreamShape) {
    const std::string deep = "a: " + std::string(500, '[') + std::string(500, ']') + "\n";
    const auto nested = compose_first_document(deep);
    ASSERT_FALSE(nested.has_value());
    EXPECT_EQ(nested.error().message(), "recursion limit exceeded");

    const auto empty = compose_first_document("");
    ASSERT_TRUE(empty.has_value());
    EXPECT_FALSE(empty->root.has_value());

    const auto two = compose_first_document("a: 1\n---\nb: 2\n");
    ASSERT_TRUE(two.has_value());
    EXPECT_TRUE(two->followed);

    const auto broken = compose_first_document("a: 1\n---\nb: [\n");
    ASSERT_FALSE(broken.has_value());
    EXPECT_NE(broken.error().message().find("at line"), std::string::npos);
}

}  // namespace
}  // namespace zelk::yaml
