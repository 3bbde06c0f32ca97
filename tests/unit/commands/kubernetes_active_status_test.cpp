/*
 * Checks is_active for each listed status: new, scheduled and running count as active, while
 * stopping, terminated, paused and error do not.
 */
#include <gtest/gtest.h>

#include "commands/kubernetes/shared/active_status.hpp"

namespace zelk::commands::kubernetes {
namespace {

TEST(ActiveInstance, FromNewUpToRunning) {
    using Status = quorvan::models::InstanceStatus;
    quorvan::models::InstanceModel instance;
    for (Status status : {Status::StatusNew, Status::StatusScheduled, Status::StatusRunning}) {
        instance.status = status;
        // Streaming the status name labels any failure with the status that caused it.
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
