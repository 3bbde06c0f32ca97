/*
 * Checks the readers of key_reading on composed YAML nodes: which keys count as merge keys, which
 * keys read as strings, and which values read as null. Each test is a table of short YAML
 * snippets. Every snippet is composed with compose_first_document, and its first key or value goes
 * to the reader. The result is compared with the table's expectation, and the snippet is printed
 * on failure. The tables hold accepted spellings (quoting, explicit keys, tags, %TAG directives)
 * next to near misses that must be rejected.
 */
#include "yaml/key_reading.hpp"

#include <string>

#include <gtest/gtest.h>

#include "yaml/composer.hpp"

namespace zelk::yaml {
namespace {

// The first key of the one-entry mapping `yaml`.
Value first_key(const std::string& yaml) {
    auto document = compose_first_document(yaml);
    EXPECT_TRUE(document.has_value()) << yaml;
    // Falls back to an empty Value when composing fails or the root is missing or has no entries,
    // so the reader still runs after the EXPECT has recorded the failure.
    return document && document->root && !document->root->entries.empty() ? document->root->entries[0].key : Value{};
}

TEST(YamlKeyReading, MergeKeysInEveryForm) {
    struct Case {
        const char* yaml;
        bool merge;
    } const cases[] = {
        {"<<: {a: 1}\n", true},
        {"'<<': {a: 1}\n", true},
        {"\"<<\": {a: 1}\n", true},
        {"? <<\n: {a: 1}\n", true},
        {"!!merge <<: {a: 1}\n", true},
        {"! <<: {a: 1}\n", true},
        {"!!merge other: {a: 1}\n", true},
        {"!<tag:yaml.org,2002:merge> x: {a: 1}\n", true},
        {"%TAG !y! tag:yaml.org,2002:\n---\n!y!merge x: {a: 1}\n", true},
        {"? !!merge [a]\n: {a: 1}\n", true},
        {"<: {a: 1}\n", false},
        {"'<< ': {a: 1}\n", false},
        {"!!str merge: {a: 1}\n", false},
    };
    // A merge tag makes any key a merge key, even a sequence or other text, while a trailing
    // space, a lone '<' or a str tag on the word merge does not.
    for (const auto& c : cases) EXPECT_EQ(is_merge_key(first_key(c.yaml)), c.merge) << c.yaml;
}

TEST(YamlKeyReading, StringsAsReadDecodeBinaryScalars) {
    struct Case {
        const char* yaml;
        const char* read;  // nullptr: no string
    } const cases[] = {
        {"exec: 1\n", "exec"},
        {"\"e\\x78ec\": 1\n", "exec"},
        {"!!str exec: 1\n", "exec"},
        {"!!binary ZXhlYw==: 1\n", "exec"},
        {"!!binary ZXhl Yw: 1\n", "exec"},
        {"? !!binary |\n  dG9r\n  ZW5GaWxl\n: 1\n", "tokenFile"},
        {"!!binary 'ZXhlYw=*': 1\n", nullptr},
        {"? [exec]\n: 1\n", nullptr},
    };
    // A nullptr expectation means no string at all: a binary scalar holding a character outside
    // the base64 alphabet, or a sequence key.
    for (const auto& c : cases) {
        const auto read = string_as_read(first_key(c.yaml));
        if (c.read == nullptr) {
            EXPECT_FALSE(read.has_value()) << c.yaml;
        } else {
            ASSERT_TRUE(read.has_value()) << c.yaml;
            EXPECT_EQ(*read, c.read) << c.yaml;
        }
    }
}

TEST(YamlKeyReading, NullsAsRead) {
    // As kubectl read each of them as a cluster's server: null, or the text.
    struct Case {
        const char* value;
        bool null;
    } const cases[] = {
        {"~", true},
        {"null", true},
        {"Null", true},
        {"NULL", true},
        {"", true},
        {"!!null ''", true},
        {"!!null 'null'", true},
        {"!!null \"~\"", true},
        {"!<tag:yaml.org,2002:null> NULL", true},
        {"'null'", false},
        {"\"~\"", false},
        {"!!str null", false},
        {"! null", false},
        {"!local ~", false},
        {"nULL", false},
        {"[]", false},
    };
    for (const auto& c : cases) {
        // Each value sits under key v of a one-entry mapping, so entries[0].value is the node
        // under test; the empty case composes "v: \n".
        const std::string yaml = std::string("v: ") + c.value + "\n";
        auto document = compose_first_document(yaml);
        ASSERT_TRUE(document.has_value() && document->root) << yaml;
        EXPECT_EQ(null_as_read(document->root->entries[0].value), c.null) << yaml;
    }
}

}  // namespace
}  // namespace zelk::yaml
