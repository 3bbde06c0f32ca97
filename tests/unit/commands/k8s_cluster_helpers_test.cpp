#include <gtest/gtest.h>

#include "commands/kubernetes/cluster_helpers.hpp"
#include "commands/kubernetes/info.hpp"
#include "commands/kubernetes/k8s_ssh_clusters.hpp"
#include "commands/kubernetes/k8s_ssh_identity.hpp"

namespace zelk::commands::kubernetes {
namespace {

quorvan::models::NewSshKeyModel key(std::string fid, std::string name) {
    quorvan::models::NewSshKeyModel model;
    model.fid = std::move(fid);
    model.name = std::move(name);
    return model;
}

TEST(CollectNamedInList, KeyOrderEachKeyOnceExactFids) {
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
    for (const auto& c : cases) EXPECT_EQ(collect_named_in_list(keys, c.fids), c.names);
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

quorvan::models::KubernetesClusterModel cluster(std::string name, std::string project,
                                                quorvan::models::KubernetesClusterStatus status,
                                                std::optional<std::string> kube_host, std::size_t instances) {
    quorvan::models::KubernetesClusterModel model;
    model.fid = "clust_" + name;
    model.project = std::move(project);
    model.name = std::move(name);
    model.region = "r1";
    model.status = status;
    model.kube_host = std::move(kube_host);
    model.instances.assign(instances, "inst");
    return model;
}

TEST(ClusterPickerItems, ProjectNameHostAndInstanceCount) {
    using Status = quorvan::models::KubernetesClusterStatus;
    const std::vector<quorvan::models::KubernetesClusterModel> clusters{
        cluster("a", "p1", Status::Available, "10.0.0.1", 2),
        cluster("b", "p-gone", Status::Pending, std::nullopt, 0),  // unknown project, no host
        cluster("c", "p1", Status::Terminated, "", 1),             // an empty host stays empty
    };
    ProjectNames projects;
    projects.emplace("p1", "research");
    EXPECT_EQ(format_cluster_ssh_items(clusters, projects),
              (std::vector<std::string>{"a | research | r1 | Available | 10.0.0.1", "b | ? | r1 | Pending | -",
                                        "c | research | r1 | Terminated | "}));
    EXPECT_EQ(format_cluster_info_items(clusters),
              (std::vector<std::string>{"a | r1 | Available | 2 instances", "b | r1 | Pending | 0 instances",
                                        "c | r1 | Terminated | 1 instances"}));
}

TEST(SshKeyNames, ListOrderUnknownForMissingLaterKeyWins) {
    const auto names = map_ssh_key_names({key("k1", "one"), key("k2", "two"), key("k1", "one-again")});
    const std::vector<std::string> fids{"k2", "gone", "k1", "k2"};
    EXPECT_EQ(resolve_ssh_key_names(fids, names), (std::vector<std::string>{"two", "unknown", "one-again", "two"}));
    EXPECT_EQ(build_ssh_key_json(fids, names).dump(),
              R"([{"fid":"k2","name":"two"},{"fid":"gone","name":"unknown"},{"fid":"k1","name":"one-again"},)"
              R"({"fid":"k2","name":"two"}])");
    EXPECT_EQ(build_ssh_key_json({}, names).dump(), "[]");
}

}  // namespace
}  // namespace zelk::commands::kubernetes
