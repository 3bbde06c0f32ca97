#include <gtest/gtest.h>

#include "commands/kubernetes/info.hpp"
#include "commands/kubernetes/shared/activity.hpp"
#include "commands/kubernetes/shared/cluster_helpers.hpp"
#include "commands/kubernetes/ssh_identity.hpp"

namespace zelk::commands::kubernetes {
namespace {

quorvan::models::NewSshKeyModel key(std::string fid, std::string name) {
    quorvan::models::NewSshKeyModel model;
    model.fid = std::move(fid);
    model.name = std::move(name);
    return model;
}

TEST(ListedKeyNames, KeyOrderEachKeyOnceExactFids) {
    const std::vector<quorvan::models::NewSshKeyModel> keys{key("k1", "one"), key("k2", "two"), key("K3", "three"),
                                                            key("k1", "one-again")};
    struct Case {
        std::vector<std::string> fids;
        std::vector<std::string> names;
    };
    const std::vector<Case> cases{
        {{"k2", "k1"}, {"one", "two", "one-again"}},  // the keys' order, not the list's
        {{"k2", "k2", "k2"}, {"two"}},                // a FID listed twice names its key once
        {{"k3", "k", "k1 "}, {}},                     // byte equality only
        {{}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(listed_key_names(keys, c.fids), c.names);
}

TEST(MissingKubeHostError, NamesTheCluster) {
    EXPECT_EQ(make_missing_kube_host_error("c1").message(),
              "Cluster 'c1' does not have a kube_host yet. It may still be provisioning.");
    EXPECT_TRUE(make_missing_kube_host_error("c1").chain().empty());
}

TEST(PlainFileName, OnlyOneEntryInsideTheFolder) {
    for (std::string_view good : {"id_rsa", "my key", ".hidden", "..pem", "a.b"}) EXPECT_TRUE(is_plain_file_name(good));
    for (std::string_view bad : {"", ".", "..", "../x", "a/b", "/etc/passwd", "x/"})
        EXPECT_FALSE(is_plain_file_name(bad)) << bad;
    EXPECT_FALSE(is_plain_file_name(std::string_view("a\0b", 3)));
}

TEST(SshKeyNames, ListOrderUnknownForMissingLaterKeyWins) {
    const FidNames names(std::vector{key("k1", "one"), key("k2", "two"), key("k1", "one-again")});
    const std::vector<std::string> fids{"k2", "gone", "k1", "k2"};
    EXPECT_EQ(resolve_ssh_key_names(fids, names), (std::vector<std::string>{"two", "unknown", "one-again", "two"}));
    EXPECT_EQ(build_ssh_key_json(fids, names).dump(),
              R"([{"fid":"k2","name":"two"},{"fid":"gone","name":"unknown"},{"fid":"k1","name":"one-again"},)"
              R"({"fid":"k2","name":"two"}])");
    EXPECT_EQ(build_ssh_key_json({}, names).dump(), "[]");
}

TEST(ActiveInstance, FromNewUpToRunning) {
    using Status = quorvan::models::InstanceStatus;
    quorvan::models::InstanceModel instance;
    for (Status status : {Status::StatusNew, Status::StatusScheduled, Status::StatusRunning}) {
        instance.status = status;
        EXPECT_TRUE(is_active(instance)) << quorvan::models::variant_name(status);
    }
    for (Status status :
         {Status::StatusStopping, Status::StatusTerminated, Status::StatusPaused, Status::StatusError}) {
        instance.status = status;
        EXPECT_FALSE(is_active(instance)) << quorvan::models::variant_name(status);
    }
}

}  // namespace
}  // namespace zelk::commands::kubernetes
