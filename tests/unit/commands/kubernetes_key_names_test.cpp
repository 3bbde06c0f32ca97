/*
 * Checks two ways of turning SSH key FIDs into names. listed_key_names filters a key list down to
 * the keys whose FIDs are listed. resolve_ssh_key_names and ssh_key_json look each FID up in an
 * output::FidNames table built from the keys. The cases pin result order, duplicate FIDs on either
 * side, exact byte matching of FIDs, and the "unknown" name given to a FID that has no key.
 */
#include <gtest/gtest.h>

#include "commands/kubernetes/info.hpp"
#include "commands/kubernetes/shared/cluster_key_names.hpp"

namespace zelk::commands::kubernetes {
namespace {

// Builds a key model with only fid and name filled in, the two fields these cases vary.
quorvan::models::NewSshKeyModel key(std::string fid, std::string name) {
    quorvan::models::NewSshKeyModel model;
    model.fid = std::move(fid);
    model.name = std::move(name);
    return model;
}

// The key list has "K3" in upper case and fid k1 twice. The first case therefore returns both k1
// names in the keys' order, and the third case's "k3" matches nothing.
TEST(ListedKeyNames, KeyOrderEachKeyOnceExactFids) {
    const std::vector<quorvan::models::NewSshKeyModel> keys{key("k1", "one"), key("k2", "two"), key("K3", "three"),
                                                            key("k1", "one-again")};
    struct Case {
        std::vector<std::string> fids;
        std::vector<std::string> names;
    };
    const std::vector<Case> cases{
        {{"k2", "k1"}, {"one", "two", "one-again"}},       // the keys' order, not the list's
        {{"k2", "k2", "k2"}, {"two"}},                     // a FID listed twice names its key once
        {{"k3", "k", "k1 ", std::string("k1\0", 3)}, {}},  // byte equality only
        {{}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(listed_key_names(keys, c.fids), c.names);
}

TEST(SshKeyNames, ListOrderUnknownForMissingLaterKeyWins) {
    // The table is built from a list that holds k1 twice; the expected "one-again" shows that the
    // later entry replaces the earlier one.
    const output::FidNames names(std::vector{key("k1", "one"), key("k2", "two"), key("k1", "one-again")});
    const std::vector<std::string> fids{"k2", "gone", "k1", "k2"};
    EXPECT_EQ(resolve_ssh_key_names(fids, names),
              (std::vector<std::string_view>{"two", "unknown", "one-again", "two"}));
    std::vector<std::string> objects;
    for (const auto& fid : fids) objects.push_back(ssh_key_json(fid, names).dump());
    EXPECT_EQ(objects,
              (std::vector<std::string>{R"({"fid":"k2","name":"two"})", R"({"fid":"gone","name":"unknown"})",
                                        R"({"fid":"k1","name":"one-again"})", R"({"fid":"k2","name":"two"})"}));
}

}  // namespace
}  // namespace zelk::commands::kubernetes
