// Settling on one cluster against the stand-in platform: the FID rule, exact
// name matches, the messages, the picker in a real pseudo-terminal and its
// failure without one; and the item texts the pickers offer.

#include <fcntl.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "models/account_models.hpp"
#include "output/cluster_items.hpp"
#include "platform_access/cluster_picker.hpp"
#include "platform_access/configuration.hpp"
#include "test_support/model_fixtures.hpp"
#include "test_support/pty_child.hpp"
#include "test_support/real_streams.hpp"
#include "test_support/run_context.hpp"
#include "test_support/stand_in_platform.hpp"

namespace zelk::platform_access {
namespace {

using nlohmann::json;
using zelk_test::json_response;
using zelk_test::route;
using zelk_test::StandInPlatform;

using zelk_test::configuration_of;
using zelk_test::real_run;
using zelk_test::without_terminal;

// Turns a selection result into one string, the chosen fid or "error: " plus the message, so one
// EXPECT_EQ covers success and failure.
std::string fid_or_error(const Result<quorvan::models::KubernetesClusterModel>& result) {
    return result ? result->fid : "error: " + result.error().message();
}

// Builds cluster JSON in project proj_1, with a region that defaults to zone-a; the picker's item
// text shows that region.
json cluster(const std::string& fid, const std::string& name, const std::string& region = "zone-a") {
    json model = zelk_test::cluster_json(fid, name);
    model["project"] = "proj_1";
    model["region"] = region;
    return model;
}

// One lookup case: the text given, the fid or error it must end with, the output it must print,
// and the single request path it may make.
struct ClusterCase {
    const char* name;
    std::string text;
    std::string outcome;
    std::string printed;
    std::string target;  // the one request made
};

TEST(SelectClusterInProject, FidPrefixFetchesDirectlyAndNamesMatchExactly) {
    // Two clusters share the name dev, so a name lookup for it finds more than one match.
    json clusters = json::array({cluster("clust_1", "dev"), cluster("clust_2", "prod"), cluster("clust_3", "dev")});
    json scenario = {
        {"routes", json::array({route("GET", "/v2/kubernetes/clusters", json::array({json_response(clusters)})),
                                route("GET", "/v2/kubernetes/clusters/clust_abc",
                                      json::array({json_response(cluster("clust_abc", "x"))})),
                                route("GET", "/v2/kubernetes/clusters/clust_",
                                      json::array({json_response(cluster("clust_", "y"))}))})}};
    // Every name lookup lists the project's clusters with this one query, while a FID lookup
    // fetches its cluster directly.
    const std::string by_name = "/v2/kubernetes/clusters?project=proj_1";
    // The cases show the FID rule is an exact, case-sensitive prefix test for clust_. The bare
    // prefix counts as a FID, while clust and Clust_abc fall back to exact name matching and are
    // not found.
    const ClusterCase cases[] = {
        {"FID", "clust_abc", "clust_abc", "", "/v2/kubernetes/clusters/clust_abc"},
        {"the bare prefix is a FID", "clust_", "clust_", "", "/v2/kubernetes/clusters/clust_"},
        {"five bytes is a name", "clust", "error: Cluster 'clust' not found", "", by_name},
        {"prefix in another case is a name", "Clust_abc", "error: Cluster 'Clust_abc' not found", "", by_name},
        {"one of that name", "prod", "clust_2", "", by_name},
        {"two of that name, no terminal", "dev", "error: Failed to get user selection",
         "Found 2 clusters with name 'dev':\n", by_name},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new platform for each case, so targets() holds only that case's requests.
        StandInPlatform platform(scenario);
        zelk_test::TestRun run(real_run(platform));
        const auto config = configuration_of(run.ctx);
        // without_terminal captures what is printed and runs with no terminal, so the two-match
        // case cannot show a picker. It fails after printing its heading.
        const auto [printed, outcome] = without_terminal(
            [&] { return fid_or_error(select_cluster_in_project(run.ctx, config, "proj_1", c.text)); });
        EXPECT_EQ(outcome, c.outcome);
        EXPECT_EQ(printed, c.printed);
        // Exactly one request per case: FID lookups never list, and name lookups never fetch a
        // single cluster.
        EXPECT_EQ(platform.targets(), std::vector<std::string>{c.target});
    }
}

TEST(FetchClustersToPick, AProjectWithoutClustersFails) {
    const json none = json::array();
    const json scenario = {
        {"routes", json::array({route("GET", "/v2/kubernetes/clusters", json::array({json_response(none)}))})}};
    StandInPlatform platform(scenario);
    zelk_test::TestRun run(real_run(platform));
    const auto config = configuration_of(run.ctx);
    const auto [printed, outcome] = without_terminal([&] {
        auto clusters = fetch_clusters_to_pick(run.ctx, config, "proj_1");
        return clusters ? std::to_string(clusters->size()) : "error: " + clusters.error().message();
    });
    // A project with no clusters is an error rather than an empty choice, and the progress line is
    // printed before the fetch.
    EXPECT_EQ(outcome, "error: No clusters found");
    EXPECT_EQ(printed, "Fetching clusters...\n");
}

using term::testing::PtyChild;

// In a real terminal: the items in the platform's order, the first
// highlighted, a key moving down and Enter choosing, the choice left on
// screen.
TEST(SelectClusterInProject, PicksAmongNamesakesInATerminal) {
    // Two namesakes in different zones; each item reads the name, then the region and fid in
    // parentheses.
    const json namesakes = json::array({cluster("clust_1", "dev", "zone-a"), cluster("clust_2", "dev", "zone-b")});
    const json scenario = {
        {"routes", json::array({route("GET", "/v2/kubernetes/clusters", json::array({json_response(namesakes)}))})}};
    StandInPlatform platform(scenario);
    // PtyChild runs the lookup with a pseudo-terminal as its terminal. The test reads its screen
    // with expect and types with send.
    PtyChild child([&] {
        zelk_test::TestRun run(real_run(platform));
        return fid_or_error(select_cluster_in_project(run.ctx, configuration_of(run.ctx), "proj_1", "dev"));
    });
    // at carries the position after the last match, so each expected line must appear after the
    // one before it.
    std::size_t at = 0;
    for (const std::string line :
         {"Found 2 clusters with name 'dev':", "> dev (zone-a, clust_1)", "  dev (zone-b, clust_2)"})
        at = child.expect(line, at);
    // 'j' moves the highlight down to the second item, and the carriage return, as Enter, chooses
    // it.
    child.send("j\r");
    child.expect("Select cluster: dev (zone-b, clust_2)", at);
    child.finish();
    // The result is the string the lookup lambda returned: the fid of the chosen namesake.
    EXPECT_EQ(child.result(), "clust_2");
}

// Builds a cluster model in region r1 whose fid is clust_ plus its name, with `instances` copies
// of the id "inst".
quorvan::models::KubernetesClusterModel cluster_model(std::string name, std::string project,
                                                      quorvan::models::KubernetesClusterStatus status,
                                                      std::optional<std::string> kube_host, std::size_t instances) {
    quorvan::models::KubernetesClusterModel model;
    model.fid = "clust_" + name;
    model.project = std::move(project);
    // name is moved only after fid has been built from it; moving it earlier would leave the fid
    // without the name.
    model.name = std::move(name);
    model.region = "r1";
    model.status = status;
    model.kube_host = std::move(kube_host);
    model.instances.assign(instances, "inst");
    return model;
}

TEST(ClusterItems, EachPickerItsOwnText) {
    using Status = quorvan::models::KubernetesClusterStatus;
    const auto a = cluster_model("a", "p1", Status::Available, "10.0.0.1", 2);
    const auto b = cluster_model("b", "p-gone", Status::Pending, std::nullopt, 0);  // unknown project, no host
    const auto c = cluster_model("c", "p1", Status::Terminated, "", 1);             // an empty host stays empty
    quorvan::models::ProjectModel research;
    research.fid = "p1";
    research.name = "research";
    // FidNames maps project fids to names. p-gone is absent from it, so cluster b's ssh item shows
    // '?' for its project.
    const output::FidNames projects(std::vector{research});

    struct Case {
        const quorvan::models::KubernetesClusterModel& cluster;
        std::string fid_item, status_item, info_item, ssh_item;
    };
    // A missing host prints '-', but an empty host prints nothing after the last separator. Only
    // the ssh item names the project.
    const Case cases[] = {
        {a, "a (r1, clust_a)", "a | r1 | Available | 10.0.0.1", "a | r1 | Available | 2 instances",
         "a | research | r1 | Available | 10.0.0.1"},
        {b, "b (r1, clust_b)", "b | r1 | Pending | -", "b | r1 | Pending | 0 instances", "b | ? | r1 | Pending | -"},
        {c, "c (r1, clust_c)", "c | r1 | Terminated | ", "c | r1 | Terminated | 1 instances",
         "c | research | r1 | Terminated | "},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.cluster.name);
        EXPECT_EQ(output::cluster_fid_item(t.cluster), t.fid_item);
        EXPECT_EQ(output::cluster_status_item(t.cluster), t.status_item);
        EXPECT_EQ(output::cluster_info_item(t.cluster), t.info_item);
        EXPECT_EQ(output::cluster_ssh_item(t.cluster, projects), t.ssh_item);
    }
}

TEST(ClusterItems, OutsideTextsShowTheirControlsAsEscapes) {
    using Status = quorvan::models::KubernetesClusterStatus;
    const std::string hostile = "a\x1b]0;t\x07\rb\x7f";
    const std::string shown = R"(a\x1b]0;t\x07\x0db\x7f)";
    // The same control-laden text fills every outside field, including the project's fid and name,
    // so each item shows every field it prints in escaped form.
    auto cluster = cluster_model(hostile, hostile, Status::Available, hostile, 0);
    cluster.fid = hostile;
    cluster.region = hostile;
    quorvan::models::ProjectModel project;
    project.fid = hostile;
    project.name = hostile;
    const output::FidNames projects(std::vector{project});

    EXPECT_EQ(output::cluster_fid_item(cluster), shown + " (" + shown + ", " + shown + ")");
    EXPECT_EQ(output::cluster_status_item(cluster), shown + " | " + shown + " | Available | " + shown);
    EXPECT_EQ(output::cluster_info_item(cluster), shown + " | " + shown + " | Available | 0 instances");
    // The positional {0} repeats the escaped text in all four outside fields of the ssh item.
    EXPECT_EQ(output::cluster_ssh_item(cluster, projects), fmt::format("{0} | {0} | {0} | Available | {0}", shown));
}

}  // namespace
}  // namespace zelk::platform_access
