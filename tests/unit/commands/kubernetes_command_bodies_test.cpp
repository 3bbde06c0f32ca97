// The `k8s` command bodies in process against the stand-in platform: what
// list and info print, the line `k8s ssh --show` gives (the body stops there
// instead of becoming ssh), and update-kubeconfig with a stand-in ssh that
// hands over the cluster's file and the real kubectl merging it.

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "commands/kubernetes/info.hpp"
#include "commands/kubernetes/list.hpp"
#include "commands/kubernetes/ssh.hpp"
#include "commands/kubernetes/update_kubeconfig.hpp"
#include "test_support/model_fixtures.hpp"
#include "test_support/outcome.hpp"
#include "test_support/run_context.hpp"
#include "test_support/stand_in_platform.hpp"
#include "test_support/temporary_folder.hpp"

namespace zelk::commands::kubernetes {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using zelk_test::json_response;
using zelk_test::route;
using zelk_test::StandInPlatform;

// Sets a route's query, so the same path can be answered separately per project, as listing does
// for p1 and p2.
json with_query(json route, std::string query) {
    route["query"] = std::move(query);
    return route;
}

// Builds a GET route for path that answers with items and is bound to one project through its
// query.
json listing(const std::string& path, const std::string& project, json items) {
    return with_query(route("GET", path, json_response(std::move(items))), "project=" + project);
}

// Builds a cluster model with a fixed host, created 73 h 30 min ago. The list and info outputs
// show that age as "3d 1h ago", dropping the leftover minutes. A null instances argument becomes
// an empty array, so the field is always present.
json cluster(const std::string& fid, const std::string& name, const std::string& status, json instances = {}) {
    json model = zelk_test::cluster_json(fid, name);
    model["status"] = status;
    model["instances"] = instances.is_null() ? json::array() : std::move(instances);
    model["kube_host"] = "203.0.113.7";
    model["created_at"] = zelk_test::created_ago(std::chrono::hours(73) + std::chrono::minutes(30));
    return model;
}

// Builds an instance model whose status string, such as STATUS_RUNNING, decides whether it counts
// as active.
json instance(const std::string& fid, const std::string& status) {
    json model = zelk_test::instance_json(fid);
    model["status"] = status;
    return model;
}

// The research project (p1) with an active cluster whose instances are one
// running, one ended, and a terminated cluster; a second project with the
// clusters given (none by default).
json account(json spare_clusters = json::array()) {
    // The instances page has i1 running and i2 terminated. research-k8s therefore counts 1 active
    // instance and info shows 1/2, while old-k8s has no instances and counts 0.
    return {{"routes",
             {route("GET", "/v2/projects",
                    json_response({zelk_test::project_json("p1", "research"), zelk_test::project_json("p2", "spare")})),
              listing("/v2/kubernetes/clusters", "p1",
                      {cluster("clust_1", "research-k8s", "Available", {"i1", "i2"}),
                       cluster("clust_0", "old-k8s", "Terminated")}),
              listing("/v2/kubernetes/clusters", "p2", std::move(spare_clusters)),
              listing("/v2/instances", "p1",
                      zelk_test::page_json({instance("i1", "STATUS_RUNNING"), instance("i2", "STATUS_TERMINATED")}))}}};
}

// Without all, only the Available cluster is printed; with all, the red Terminated one is printed
// too. The Status column widens to the 10 visible characters of Terminated, so Available gets two
// padding spaces: the color escapes are not counted in the width.
TEST(KubernetesListBody, ActiveClustersWithTheirProjectAndActiveInstances) {
    struct Case {
        const char* name;
        bool all;
        std::string out;
    };
    const Case cases[] = {
        {"active only", false,
         "Fetching clusters...\n"
         "╭──────────────┬──────────┬────────┬───────────┬────────┬───────────╮\n"
         "│ Name         │ Project  │ Region │ Status    │ Active │ Age       │\n"
         "├──────────────┼──────────┼────────┼───────────┼────────┼───────────┤\n"
         "│ research-k8s │ research │ r1     │ \x1b[32mAvailable\x1b[0m │ 1      │ 3d 1h ago │\n"
         "╰──────────────┴──────────┴────────┴───────────┴────────┴───────────╯\n"
         "\nTotal: 1 cluster(s)\n"},
        {"all", true,
         "Fetching clusters...\n"
         "╭──────────────┬──────────┬────────┬────────────┬────────┬───────────╮\n"
         "│ Name         │ Project  │ Region │ Status     │ Active │ Age       │\n"
         "├──────────────┼──────────┼────────┼────────────┼────────┼───────────┤\n"
         "│ research-k8s │ research │ r1     │ \x1b[32mAvailable\x1b[0m  │ 1      │ 3d 1h ago │\n"
         "│ old-k8s      │ research │ r1     │ \x1b[31mTerminated\x1b[0m │ 0      │ 3d 1h ago │\n"
         "╰──────────────┴──────────┴────────┴────────────┴────────┴───────────╯\n"
         "\nTotal: 2 cluster(s)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StandInPlatform platform(account());
        platform.expect_every_route_reached();
        zelk_test::TestRun run({.env = zelk_test::platform_env(platform)});
        // The first member follows the case; the second is false in both cases.
        auto result = run_kubernetes_list(run.ctx, List{c.all, false});
        ASSERT_TRUE(result) << result.error().message();
        EXPECT_EQ(run.sink.text, c.out);
    }
}

// A run on the cluster named: what it prints, and how it ends.
struct ClusterCase {
    // Labels the case in SCOPED_TRACE output.
    const char* name;
    std::string cluster;
    std::string out;
    // Empty when the run must succeed; otherwise the error message handed to expect_outcome.
    std::optional<std::string> error;
};

// The project has keys k1 and k2, and research-k8s lists k2 and k9. The SSH Keys line therefore
// shows k2 by its key name and k9 as unknown.
TEST(KubernetesInfoBody, ClusterOfThePickedProjectWithItsKeysAndInstances) {
    json scenario = account();
    scenario["routes"].push_back(
        listing("/v2/ssh-keys", "p1", {zelk_test::ssh_key_json("k1"), zelk_test::ssh_key_json("k2")}));
    std::string created;
    // Edits p1's first listed cluster in place and copies its creation time, so the expected
    // Created line can embed the exact timestamp that was served.
    for (auto& r : scenario["routes"]) {
        if (r["path"] != "/v2/kubernetes/clusters" || r["query"] != "project=p1") continue;
        json& research = r["responses"][0]["json"][0];
        research["ssh_keys"] = {"k2", "k9"};  // k9 is not among the project's keys
        research["join_command"] = "kubeadm join 203.0.113.7:6443 --token t";
        created = research["created_at"];
    }
    const ClusterCase cases[] = {
        {"by name",
         "research-k8s",
         "\nCluster: research-k8s\n"
         "==================================================\n"
         "FID:              clust_1\n"
         "Project:          p1\n"
         "Status:           \x1b[32mAvailable\x1b[0m\n"
         "Region:           r1\n"
         "Kube Host:        203.0.113.7\n"
         "Active Instances: 1/2\n"
         "Created:          " +
             created +
             " (3d 1h ago)\n"
             "SSH Keys:         key k2, unknown\n"
             "\nInstances:\n"
             "╭───┬─────────┬──────────────────┬─────┬────────────╮\n"
             "│ # │ Name    │ Status           │ SSH │ Private IP │\n"
             "├───┼─────────┼──────────────────┼─────┼────────────┤\n"
             "│ 0 │ inst-i1 │ StatusRunning    │ -   │ -          │\n"
             "│ 1 │ inst-i2 │ StatusTerminated │ -   │ -          │\n"
             "╰───┴─────────┴──────────────────┴─────┴────────────╯\n"
             "\nJoin Command:\n"
             "  kubeadm join 203.0.113.7:6443 --token t\n"
             "\n",
         {}},
        {"a name no cluster has", "nope", "", "Cluster 'nope' not found"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StandInPlatform platform(scenario);
        zelk_test::TestRun run({.env = zelk_test::platform_env(platform)});
        // The single queued answer picks index 0, project p1, at the project prompt.
        run.prompter.answers.push_back(std::size_t{0});
        auto result = run_kubernetes_info(run.ctx, Info{c.cluster, false});
        zelk_test::expect_outcome(result, c.error);
        EXPECT_EQ(run.sink.text, c.out);
        // The prompt is asked once in both cases, so even the not-found run asks for a project
        // before it fails.
        ASSERT_EQ(run.prompter.asked.size(), 1u);
        EXPECT_EQ(run.prompter.asked[0].prompt, "Select project");
    }
}

// Up to the point where the body would become ssh.
TEST(KubernetesSshBody, ShowPrintsTheLineOrFailsBeforeSsh) {
    // A Pending cluster in project p2 with a null host, used for the failure case.
    json pending = cluster("clust_2", "new-k8s", "Pending");
    pending["kube_host"] = nullptr;
    const json scenario = account({pending});
    // The key path's single quote becomes '\'' inside single quotes, and '*' is quoted so no shell
    // expands it. The line is user ubuntu at the cluster's host, followed by the command words.
    const ClusterCase cases[] = {
        {"a cluster with its host",
         "research-k8s",
         "ssh -i '~/keys/it'\\''s' ubuntu@203.0.113.7 kubectl get pods '*'\n",
         {}},
        {"a cluster without a host yet", "new-k8s", "",
         "Cluster 'new-k8s' does not have a kube_host yet. It may still be provisioning."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StandInPlatform platform(scenario);
        zelk_test::TestRun run({.env = zelk_test::platform_env(platform)});
        // The second member is true in both cases, and the only output is the printed line or
        // nothing; no prompter answer is queued.
        auto result = run_kubernetes_ssh(run.ctx, Ssh{c.cluster, true, "~/keys/it's", {"kubectl", "get", "pods", "*"}});
        zelk_test::expect_outcome(result, c.error);
        EXPECT_EQ(run.sink.text, c.out);
    }
}

// A directory that goes with the test, and the process's search path with
// the stand-ins in front for as long as the test runs.
class KubernetesUpdateKubeconfigBody : public ::testing::Test {
  protected:
    // Creates bin for scripts and kube for the kubeconfig, then puts bin first on PATH so a script
    // named ssh there is found before any installed one. An unset PATH is saved as /usr/bin:/bin,
    // so TearDown still restores a usable value.
    void SetUp() override {
        fs::create_directories(dir_ / "bin");
        fs::create_directories(dir_ / "kube");
        const char* path = std::getenv("PATH");
        saved_path_ = path ? path : "/usr/bin:/bin";
        ::setenv("PATH", ((dir_ / "bin").string() + ":" + saved_path_).c_str(), 1);
    }
    // Runs after each test body, failed ones included, so PATH never keeps the test's bin for
    // later tests.
    void TearDown() override { ::setenv("PATH", saved_path_.c_str(), 1); }

    // Writes text to path, replacing any earlier contents, then sets its mode. The default is
    // owner read and write; owner_all makes a script executable. The temporary stream closes at
    // the end of its statement, so the file is complete before its mode changes.
    static void put(const fs::path& path, const std::string& text,
                    fs::perms mode = fs::perms::owner_read | fs::perms::owner_write) {
        std::ofstream(path) << text;
        fs::permissions(path, mode);
    }
    // Reads the whole file into one string by streaming its buffer.
    static std::string get(const fs::path& path) {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // folder_ is declared before dir_, so it is already constructed when dir_ is initialized from
    // its path; swapping the two would read an unconstructed member.
    zelk_test::TemporaryFolder folder_{"update-kubeconfig-"};
    const fs::path dir_ = folder_.path();
    // PATH as it was before SetUp changed it.
    std::string saved_path_;
};

// The cluster's own file, as `cat ~/.kube/config` gives it on the control node.
const std::string kRemote = R"(apiVersion: v1
kind: Config
clusters:
- name: kubernetes
  cluster: {server: "https://203.0.113.7:6443"}
contexts:
- name: kubernetes-admin@kubernetes
  context: {cluster: kubernetes, user: kubernetes-admin}
current-context: kubernetes-admin@kubernetes
users:
- name: kubernetes-admin
  user: {token: secret}
)";

// The user's own file, with another cluster that must survive the merge.
const std::string kLocal = R"(apiVersion: v1
kind: Config
clusters:
- name: home
  cluster: {server: "https://home.example:6443"}
contexts:
- name: home
  context: {cluster: home, user: home}
current-context: home
users:
- name: home
  user: {token: mine}
)";

TEST_F(KubernetesUpdateKubeconfigBody, MergesTheFetchedFileUnderKubectlsLock) {
    // The real kubectl at /usr/bin/kubectl does the merge, so without it the test is skipped; when
    // CI is true it fails instead.
    if (::access("/usr/bin/kubectl", X_OK) != 0) {
        // Under CI every test runs: a machine without kubectl fails here.
        const char* ci = std::getenv("CI");
        if (ci && std::string_view(ci) == "true") FAIL() << "no kubectl under CI";
        GTEST_SKIP() << "no kubectl";
    }
    put(dir_ / "remote.yaml", kRemote);
    // The script ignores its arguments and prints remote.yaml, so any command the body runs over
    // ssh returns the cluster's file.
    put(dir_ / "bin" / "ssh", "#!/bin/sh\nexec /bin/cat '" + (dir_ / "remote.yaml").string() + "'\n",
        fs::perms::owner_all);
    // The kubeconfig is alone under kube, so the directory count at the end sees only it and any
    // lock or temporary file left beside it.
    const fs::path config = dir_ / "kube" / "kubeconfig.yaml";
    const std::string fetching = "Fetching kubeconfig from cluster 'research-k8s' (203.0.113.7)...\n";
    struct Case {
        const char* name;
        bool locked;
        std::string out;
        std::optional<std::string> error;
    };
    const Case cases[] = {
        {"merged",
         false,
         fetching + "Updated kubeconfig at " + config.string() +
             "\n\nTo use this context:\n  kubectl config use-context quorvan:research-k8s\n",
         {}},
        // kubectl is changing the file: it is left alone.
        {"locked", true, fetching,
         "The kubeconfig is locked: " + config.string() +
             ".lock exists, so kubectl or another zelk is changing it. Try again when it is done, or remove the "
             "lock file if no such process is running."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts again from kLocal, so the locked case never sees the merged file.
        put(config, kLocal);
        // A lock file beside the kubeconfig makes the body refuse to touch it.
        if (c.locked) put(dir_ / "kube" / "kubeconfig.yaml.lock", "");
        StandInPlatform platform(account());
        auto env = zelk_test::platform_env(platform);
        // HOME and KUBECONFIG point into the test directory, so the user's real home and
        // kubeconfig are neither read nor written.
        env.push_back("HOME=" + dir_.string());
        env.push_back("KUBECONFIG=" + config.string());
        zelk_test::TestRun run({.env = std::move(env)});
        run.prompter.answers.push_back(std::size_t{0});
        // The single prompt answer picks p1, where research-k8s is found; id_test and the boolean
        // members are the same in both cases.
        auto result =
            run_kubernetes_update_kubeconfig(run.ctx, UpdateKubeconfig{"research-k8s", "id_test", false, true, true});
        zelk_test::expect_outcome(result, c.error);
        if (c.error) {
            // A refused run must leave the file exactly as written and the lock in place. The test
            // then removes the lock itself, so the directory count below holds.
            EXPECT_EQ(get(config), kLocal);
            EXPECT_TRUE(fs::exists(dir_ / "kube" / "kubeconfig.yaml.lock"));
            fs::remove(dir_ / "kube" / "kubeconfig.yaml.lock");
        } else {
            // The merge must make the fetched context current and keep the home cluster's server
            // beside the fetched server.
            const std::string merged = get(config);
            EXPECT_NE(merged.find("current-context: quorvan:research-k8s"), std::string::npos) << merged;
            EXPECT_NE(merged.find("server: https://home.example:6443"), std::string::npos) << merged;
            EXPECT_NE(merged.find("server: https://203.0.113.7:6443"), std::string::npos) << merged;
            EXPECT_FALSE(fs::exists(dir_ / "kube" / "kubeconfig.yaml.lock"));
        }
        EXPECT_EQ(run.sink.text, c.out);
        // Neither a temporary file nor a lock is left beside the kubeconfig.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "kube"), fs::directory_iterator()), 1);
    }
}

}  // namespace
}  // namespace zelk::commands::kubernetes
