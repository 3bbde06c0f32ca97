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

// `levels` anchored sequences, each holding the next, around one scalar of
// `width` bytes; `aliases` names the innermost anchor that often after them.
std::string nested_anchors(std::size_t width, int levels, int aliases) {
    std::string text = "top: ";
    for (int level = 0; level < levels; ++level) text += fmt::format("&n{} [", level);
    text += std::string(width, 'x');
    text += std::string(static_cast<std::size_t>(levels), ']');
    text += "\nrepeats: [";
    for (int i = 0; i < aliases; ++i) text += fmt::format("{}*n{}", i ? ", " : "", levels - 1);
    return text + "]\n";
}

TEST(YamlComposer, AnchorsAloneCopyNothing) {
    // A hundred anchors around one large scalar: the scalar is held once,
    // not once per anchor.
    const auto anchored = compose_first_document(nested_anchors(1 << 20, 100, 0));
    ASSERT_TRUE(anchored.has_value()) << anchored.error().message();
    EXPECT_EQ(anchored->copied_bytes, 0u);
    const Value* node = &anchored->root->entries[0].value;
    for (int level = 0; level < 100; ++level) {
        ASSERT_EQ(node->items.size(), 1u);
        node = &node->items[0];
    }
    EXPECT_EQ(node->text.size(), std::size_t{1} << 20);

    // Only what aliases repeat is copied, and it is bounded as before.
    const auto repeated = compose_first_document(nested_anchors(1000, 100, 3));
    ASSERT_TRUE(repeated.has_value()) << repeated.error().message();
    EXPECT_EQ(repeated->copied_bytes, 3000u);
    ASSERT_EQ(repeated->root->entries[1].value.items.size(), 3u);
    EXPECT_EQ(repeated->root->entries[1].value.items[2].items[0].text, std::string(1000, 'x'));
    EXPECT_FALSE(compose_first_document(nested_anchors(1 << 20, 100, 5)).has_value());
}

TEST(YamlComposer, AliasesFindTheirAnchorWhereverItSits) {
    struct Case {
        const char* name;
        const char* yaml;
        const char* expected;  // the value under "b", flattened
    } const cases[] = {
        {"earlier sibling", "a: &x [1, {k: v}]\nb: *x\n", "[1,{k:v}]"},
        {"inside an open sequence", "b: [&x one, *x]\n", "[one,one]"},
        {"a key of the same entry", "b: {&x k: *x}\n", "{k:k}"},
        {"deep in an earlier branch", "a: {p: [q, {r: &x [s]}]}\nb: {t: *x}\n", "{t:[s]}"},
        {"an ancestor's earlier child", "c: &x z\nb: [[[*x]]]\n", "[[[z]]]"},
        {"the anchor named again", "a: &x one\nc: &x two\nb: [*x]\n", "[two]"},
        {"an alias inside an anchor", "a: &x [p]\nc: &y {q: *x}\nb: *y\n", "{q:[p]}"},
    };
    const auto flat = [](const Value& value, const auto& self) -> std::string {
        std::string text;
        if (value.node == Value::Node::Scalar) return value.text;
        const bool sequence = value.node == Value::Node::Sequence;
        text += sequence ? '[' : '{';
        for (std::size_t i = 0; i < (sequence ? value.items.size() : value.entries.size()); ++i) {
            if (i) text += ',';
            text += sequence ? self(value.items[i], self)
                             : self(value.entries[i].key, self) + ':' + self(value.entries[i].value, self);
        }
        return text + (sequence ? ']' : '}');
    };
    for (const auto& c : cases) {
        const auto composed = compose_first_document(c.yaml);
        ASSERT_TRUE(composed.has_value()) << c.name << ": " << composed.error().message();
        const Entry& b = composed->root->entries.back();
        ASSERT_EQ(b.key.text, "b") << c.name;
        EXPECT_EQ(flat(b.value, flat), c.expected) << c.name;
    }
    // An alias to the collection it stands in is no alias of anything yet.
    EXPECT_FALSE(compose_first_document("a: &x [*x]\n").has_value());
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
