#include <chrono>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "commands/ssh/picker.hpp"

namespace zelk::commands::ssh {
namespace {

namespace models = quorvan::models;
using models::InstanceStatus;

SshCandidate candidate(std::string name, std::string created_at, bool running,
                       InstanceStatus status = InstanceStatus::StatusStopped) {
    models::InstanceModel instance;
    instance.name = std::move(name);
    instance.created_at = std::move(created_at);
    instance.created_by = "user_ada";
    instance.instance_type = "it_gpu";
    instance.status = running ? InstanceStatus::StatusRunning : status;
    return SshCandidate{std::move(instance), "proj", running};
}

TEST(SshPicker, OldUnavailableIsStrictlyBeforeTheCutoff) {
    const auto cutoff = *output::parse_rfc3339("2024-05-01T10:00:00Z");
    const std::vector<SshCandidate> candidates = {
        candidate("at-cutoff", "2024-05-01T10:00:00Z", false),
        candidate("second-before", "2024-05-01T09:59:59Z", false),
        candidate("running-old", "2020-01-01T00:00:00Z", true),
        candidate("unparsable", "long ago", false),
        candidate("offset-before", "2024-05-01T11:59:59+02:00", false),
        candidate("fraction-before", "2024-05-01T09:59:59.999Z", false),
    };
    const auto old = collect_old_unavailable_indices(candidates, cutoff);
    EXPECT_EQ(old, (std::vector<std::size_t>{1, 4, 5}));
    EXPECT_EQ(collect_visible_indices(6, false, old), (std::vector<std::size_t>{0, 2, 3}));
    EXPECT_EQ(collect_visible_indices(6, true, old), (std::vector<std::size_t>{0, 1, 2, 3, 4, 5}));
}

TEST(SshPicker, ClassifyDropsTerminatedAndFailed) {
    std::set<InstanceStatus> dropped;
    auto entry = [](InstanceStatus status) {
        platform_access::ProjectInstance e;
        e.instance.status = status;
        e.project = "proj_a";
        return e;
    };
    EXPECT_FALSE(classify_ssh_candidate(entry(InstanceStatus::StatusError), dropped));
    EXPECT_FALSE(classify_ssh_candidate(entry(InstanceStatus::StatusTerminated), dropped));
    auto kept = classify_ssh_candidate(entry(InstanceStatus::StatusPreempted), dropped);
    ASSERT_TRUE(kept);
    EXPECT_FALSE(kept->running);
    EXPECT_EQ(kept->project_fid, "proj_a");
    EXPECT_TRUE(classify_ssh_candidate(entry(InstanceStatus::StatusRunning), dropped)->running);
    EXPECT_EQ(format_status_names(dropped), (std::vector<std::string>{"StatusTerminated", "StatusError"}));
}

TEST(SshPicker, ItemTexts) {
    platform_access::InstanceTypeMap types;
    models::InstanceTypeModel gpu;
    gpu.fid = "it_gpu";
    gpu.num_gpus = 8;
    gpu.gpu_type = "H100";
    types.emplace("it_gpu", gpu);
    models::InstanceTypeModel cpu;
    cpu.fid = "it_cpu";
    types.emplace("it_cpu", cpu);
    const auto now = std::chrono::sys_days{std::chrono::year{2024} / 5 / 3} + std::chrono::hours{12};

    auto running = candidate("a", "2024-05-01T10:00:00Z", true);
    running.instance.region = "us-east";
    EXPECT_EQ(format_ssh_instance_item(running, types, now),
              "a | it_gpu | 8x H100 | us-east | StatusRunning | user_ada | 2d 2h ago");
    auto stopped = candidate("b", "not a time", false);
    stopped.instance.instance_type = "it_cpu";
    EXPECT_EQ(format_ssh_instance_item(stopped, types, now),
              "\x1b[31mb | it_cpu | unknown | StatusStopped | user_ada | unknown age [unavailable]\x1b[0m");
    stopped.instance.instance_type = "it_unknown";
    EXPECT_EQ(format_ssh_instance_item(stopped, types, now),
              "\x1b[31mb | it_unknown | unknown | StatusStopped | user_ada | unknown age [unavailable]\x1b[0m");
}

}  // namespace
}  // namespace zelk::commands::ssh
