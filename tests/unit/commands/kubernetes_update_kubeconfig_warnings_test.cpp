// `k8s update-kubeconfig` run in process up to its warnings on standard
// error: a stand-in ssh serves the cluster's kubeconfig, the real kubectl
// merges it, and a stand-in `kubectl version` fails as an unreachable
// cluster does.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "commands/kubernetes/update_kubeconfig.hpp"
#include "test_support/model_fixtures.hpp"
#include "test_support/run_context.hpp"
#include "test_support/stand_in_platform.hpp"
#include "test_support/temporary_folder.hpp"

namespace zelk::commands::kubernetes {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using zelk_test::json_response;
using zelk_test::route;

// The real kubectl, which the scripted kubectl forwards every subcommand to except version. The
// test skips when it is not executable, or fails when CI is "true".
constexpr const char* real_kubectl = "/usr/bin/kubectl";

// The control node's kubeconfig, up to the credentials of its one user.
const std::string remote_head = R"(apiVersion: v1
kind: Config
clusters: [{name: kubernetes, cluster: {server: "https://10.0.0.5:6443"}}]
contexts: [{name: admin, context: {cluster: kubernetes, user: admin}}]
current-context: admin
users:
- name: admin
  user:
)";

// A temporary HOME with stand-in ssh and kubectl first on this process's
// search path (children are looked up there), both put back at the end.
class StandInPrograms {
  public:
    // Writes the fetched kubeconfig to remote.yaml with mode 0600, then writes two executable
    // scripts into bin. The ssh script ignores its arguments and prints that file. The kubectl
    // script fails `version` with a connection error and runs the real kubectl for anything else.
    // Prepending bin to PATH makes children of this process find both scripts first.
    explicit StandInPrograms(const std::string& remote) {
        fs::create_directory(dir / "bin");
        put(dir / "remote.yaml", remote, 0600);
        put(dir / "bin" / "ssh", "#!/bin/sh\nexec cat '" + (dir / "remote.yaml").string() + "'\n", 0755);
        put(dir / "bin" / "kubectl",
            std::string("#!/bin/sh\n"
                        "if [ \"$1\" = version ]; then\n"
                        "  echo 'Unable to connect to the server: dial tcp 203.0.113.7:6443: i/o timeout' >&2\n"
                        "  exit 1\n"
                        "fi\n"
                        "exec ") +
                real_kubectl + " \"$@\"\n",
            0755);
        // With no PATH in the environment, the saved value falls back to /usr/bin:/bin, and the
        // destructor sets that value rather than leaving PATH unset.
        const char* path = std::getenv("PATH");
        saved_path_ = path ? path : "/usr/bin:/bin";
        ::setenv("PATH", ((dir / "bin").string() + ":" + saved_path_).c_str(), 1);
    }
    // Copying is deleted so that only one object restores PATH.
    ~StandInPrograms() { ::setenv("PATH", saved_path_.c_str(), 1); }
    StandInPrograms(const StandInPrograms&) = delete;
    StandInPrograms& operator=(const StandInPrograms&) = delete;

    // The kubeconfig path sits inside the temporary HOME; nothing here creates the file, so the
    // command under test writes it.
    fs::path kubeconfig() const { return dir / "kubeconfig"; }

    // folder is declared before dir, so it is constructed first; dir's initializer reads
    // folder.path(), and swapping the two would read an unconstructed member.
    const zelk_test::TemporaryFolder folder{"update-kubeconfig-"};
    const fs::path dir = folder.path();

  private:
    // The ofstream is a temporary, so it is closed at the end of the statement, before chmod sets
    // the mode.
    static void put(const fs::path& path, const std::string& bytes, mode_t mode) {
        std::ofstream(path, std::ios::binary) << bytes;
        ::chmod(path.c_str(), mode);
    }
    std::string saved_path_;
};

// Runs the command in process for two kinds of fetched credentials and checks the exact standard
// output and standard error of each run.
TEST(UpdateKubeconfigWarnings, GoToStandardErrorAfterTheOutput) {
    if (::access(real_kubectl, X_OK) != 0) {
        const char* ci = std::getenv("CI");
        if (ci && std::string_view(ci) == "true") FAIL() << "no kubectl under CI";
        GTEST_SKIP() << "no kubectl";
    }
    struct Case {
        const char* name;
        std::string user;  // the fetched user's credentials
        std::string validation;
        std::string err;
    };
    // With a token, the command runs `kubectl version`, which the script fails, so a validation
    // warning follows. With exec credentials, the expected output has no validation line and a
    // warning naming the program instead.
    const Case cases[] = {
        {"the cluster cannot be reached", "    token: abc\n", "Validating kubeconfig...\n",
         "Warning: Kubeconfig validation failed: kubectl validation failed: Unable to connect to the server: "
         "dial tcp 203.0.113.7:6443: i/o timeout\n\n"
         "The kubeconfig was saved, but you may need to check your cluster connectivity.\n"},
        {"a program gives the credentials", "    exec:\n      apiVersion: v1\n      command: /tmp/get-token\n", "",
         "Warning: The cluster's kubeconfig has kubectl run a program for its credentials:\n"
         "  exec \"/tmp/get-token\"\n"
         "zelk has not run it, so the kubeconfig was not validated. Check the program, then run "
         "`kubectl version --context quorvan:dev` yourself.\n"},
    };
    // The kube_host set here is the host shown in parentheses in the expected "Fetching" line.
    json cluster = zelk_test::cluster_json("clust_1", "dev");
    cluster["kube_host"] = "203.0.113.7";
    const json scenario = {
        {"routes",
         {route("GET", "/v2/projects", json_response(json::array({zelk_test::project_json("p1", "research")}))),
          route("GET", "/v2/kubernetes/clusters", json_response(json::array({cluster})))}}};
    // Each case gets a fresh platform, fresh scripts and a fresh HOME, so the kubeconfig merged by
    // the first case cannot affect the second.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        zelk_test::StandInPlatform platform(scenario);
        // remote_head stops at the admin user's `user:` key, so appending the case's indented
        // credentials completes that entry.
        const StandInPrograms programs(remote_head + c.user);
        auto env = zelk_test::platform_env(platform);
        // HOME and KUBECONFIG point into the temporary folder, which keeps the command away from
        // the real user's configuration.
        env.push_back("HOME=" + programs.dir.string());
        env.push_back("KUBECONFIG=" + programs.kubeconfig().string());
        // PATH is read after StandInPrograms has prepended its bin folder, so the command's
        // children see the scripts.
        env.push_back(std::string("PATH=") + std::getenv("PATH"));
        zelk_test::TestRun run({.env = std::move(env)});

        UpdateKubeconfig args;
        args.cluster = "dev";
        auto result = run_kubernetes_update_kubeconfig(run.ctx, args);
        ASSERT_TRUE(result) << result.error().message();
        // Only the validation progress line differs between the cases on standard output; every
        // warning must land in err_sink and nowhere in sink.
        EXPECT_EQ(run.sink.text, "Fetching kubeconfig from cluster 'dev' (203.0.113.7)...\nUpdated kubeconfig at " +
                                     programs.kubeconfig().string() + "\n" + c.validation +
                                     "\nTo use this context:\n  kubectl config use-context quorvan:dev\n");
        EXPECT_EQ(run.err_sink.text, c.err);
    }
}

}  // namespace
}  // namespace zelk::commands::kubernetes
