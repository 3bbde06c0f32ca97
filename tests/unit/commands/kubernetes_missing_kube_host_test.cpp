/*
 * Pins the exact text of the error for a cluster that has no kube_host yet, and checks that this
 * error carries no cause chain.
 */
#include <gtest/gtest.h>

#include "commands/kubernetes/shared/missing_kube_host.hpp"

namespace zelk::commands::kubernetes {
namespace {

TEST(MissingKubeHostError, NamesTheCluster) {
    EXPECT_EQ(make_missing_kube_host_error("c1").message(),
              "Cluster 'c1' does not have a kube_host yet. It may still be provisioning.");
    EXPECT_TRUE(make_missing_kube_host_error("c1").chain().empty());
}

}  // namespace
}  // namespace zelk::commands::kubernetes
