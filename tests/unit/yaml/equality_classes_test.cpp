#include "yaml/equality_classes.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "yaml/composer.hpp"

namespace zelk::yaml {
namespace {

// Every pair of these values, and every node under them, gets one class
// exactly when the equality keys match: spellings of one number, tags,
// entry order, repeated entries, collections that hold the same scalars in
// another shape, and the pairings and orders that must keep two apart: a
// mapping's values paired with other keys, a sequence's items in another
// order, each also as a key.
TEST(YamlEqualityClasses, OneClassExactlyWhenTheEqualityKeysMatch) {
    const auto document = compose_first_document(R"(
- [1, 0x1, 1.0, 1e0, "1", !!str 1, ~, null, "", true, True, .nan, .NaN, -0.0, 0.0, 0, a, 'a']
- {a: 1, b: 2}
- {b: 2, a: 1}
- {a: 1, a: 1, b: 2}
- {a: 1, b: 2, b: 2}
- !t {a: 1, b: 2}
- [a, b]
- [[a, b]]
- [[a], [b]]
- [a, [b]]
- {[a]: b}
- {a: [b]}
- {? {? {k: v} : v} : v}
- {? {? {k: v} : v} : v}
- {? {? {k: w} : v} : v}
- [{? [a, {b: 1, c: 2}] : x}, {? [a, {c: 2, b: 1}] : x}]
- {a: 2, b: 1}
- {b: 1, a: 2}
- [b, a]
- [[b, a]]
- {? {a: 1, b: 2} : x}
- {? {a: 2, b: 1} : x}
- {? [a, b] : x}
- {? [b, a] : x}
)");
    ASSERT_TRUE(document.has_value());
    ASSERT_TRUE(document->root.has_value());
    const Value& root = *document->root;
    const EqualityClasses classes(root);

    std::vector<const Value*> nodes;
    const auto gather = [&](const auto& self, const Value& node) -> void {
        nodes.push_back(&node);
        for (const auto& item : node.items) self(self, item);
        for (const auto& entry : node.entries) {
            self(self, entry.key);
            self(self, entry.value);
        }
    };
    gather(gather, root);

    for (const Value* a : nodes) {
        EXPECT_LT(classes.of(*a), classes.count());
        for (const Value* b : nodes) {
            EXPECT_EQ(classes.of(*a) == classes.of(*b), equality_key(*a) == equality_key(*b))
                << "line " << a->line << " column " << a->column << " against line " << b->line << " column "
                << b->column;
        }
    }
}

}  // namespace
}  // namespace zelk::yaml
