/*
 * Builds bid, cluster and instance records filled with fixed placeholder values, so tests pass
 * only the fields they compare. The default creation time matches the base instant of the age
 * tests.
 */
#pragma once
// Small model records for the output tests.

#include <optional>
#include <string>
#include <vector>

#include "models/bid_model.hpp"
#include "models/instance_model.hpp"
#include "models/kubernetes_cluster_model.hpp"

namespace fixtures {

inline quorvan::models::BidModel bid(std::string name, quorvan::models::BidStatus status,
                                     std::string created_at = "2024-05-01T10:00:00Z") {
    quorvan::models::BidModel b;
    // fid is built from name before name is moved into the record, since a moved-from string may
    // be empty; "a" gives fid "bid_a".
    b.fid = "bid_" + name;
    b.name = std::move(name);
    b.project = "proj_1";
    b.created_by = "user_1";
    b.created_at = std::move(created_at);
    b.limit_price = "$1.00";
    b.instance_quantity = 1;
    b.instance_type = "it_A";
    b.status = status;
    return b;
}

inline quorvan::models::KubernetesClusterModel cluster(std::string name,
                                                       quorvan::models::KubernetesClusterStatus status,
                                                       std::string created_at = "2024-05-01T10:00:00Z") {
    quorvan::models::KubernetesClusterModel c;
    // The order is the same for clusters: the fid is read before the move below, so name "a" gives
    // "clust_a".
    c.fid = "clust_" + name;
    c.project = "proj_1";
    c.name = std::move(name);
    c.region = "zone-a";
    c.created_at = std::move(created_at);
    c.status = status;
    return c;
}

inline quorvan::models::InstanceModel instance(std::string fid, std::string name,
                                               std::string created_at = "2024-05-01T10:00:00Z") {
    quorvan::models::InstanceModel i;
    i.fid = std::move(fid);
    i.name = std::move(name);
    i.project = "proj_1";
    i.created_at = std::move(created_at);
    i.created_by = "user_1";
    i.instance_type = "it_A";
    // Every instance starts as running, and tests change the status themselves.
    i.status = quorvan::models::InstanceStatus::StatusRunning;
    return i;
}

}  // namespace fixtures
