/*
 * Builds the body of a create-bid request from values already settled, turning the maximum price
 * into a two-decimal dollar text and copying or moving every other field in as given.
 */
#include "commands/instance/create_request.hpp"

#include <utility>

#include <fmt/format.h>

namespace zelk::commands::instance {

namespace models = quorvan::models;

std::string format_limit_price(double price) { return fmt::format("${:.2f}", price); }

models::CreateBidRequest build_create_bid_request(const std::string& project, const std::string& region,
                                                  const std::string& instance_type, double max_price,
                                                  std::int32_t quantity, const std::string& name,
                                                  std::vector<std::string> ssh_keys,
                                                  std::optional<std::string> cluster) {
    models::CreateBidRequest request;
    request.project = project;
    request.region = region;
    request.instance_type = instance_type;
    // The platform receives the price as text, so 2.5 is sent as "$2.50" and 0.125 as "$0.12".
    request.limit_price = format_limit_price(max_price);
    request.instance_quantity = quantity;
    request.name = name;
    // The keys and the cluster arrive by value and are moved into the body rather than copied a
    // second time.
    request.launch_specification.ssh_keys = std::move(ssh_keys);
    request.launch_specification.kubernetes_cluster = std::move(cluster);
    return request;
}

}  // namespace zelk::commands::instance
