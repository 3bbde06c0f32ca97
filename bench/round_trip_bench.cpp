// Round trips against the stand-in platform with 100 ms of delay on every
// answer: a three-request fetch (bids, instance types, teammates, as
// `instance list` fetches them) and one request per project for five
// projects (as `k8s list` fetches clusters).  Each iteration builds a fresh
// client, as every command does.  Reported: wall time over the ideal (one
// round trip, since all requests are in flight together) and the number of
// connections the platform saw per iteration.

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "apis/instance_types_api.hpp"
#include "apis/kubernetes_clusters_api.hpp"
#include "apis/profile_api.hpp"
#include "apis/spot_api.hpp"
#include "http/drive.hpp"
#include "test_support/stand_in_platform.hpp"
#include "test_support/test_configuration.hpp"

namespace {

using nlohmann::json;
using quorvan::http::ApiConfiguration;
using quorvan::http::Task;

constexpr double kDelaySeconds = 0.1;

json delayed(json body) { return {{"status", 200}, {"delay", kDelaySeconds}, {"json", std::move(body)}}; }

zelk_test::StandInPlatform& platform() {
    static zelk_test::StandInPlatform server(
        json{{"routes",
              {zelk_test::route("GET", "/v2/spot/bids", {delayed({{"data", json::array()}, {"next_cursor", nullptr}})}),
               zelk_test::route("GET", "/v2/instance-types", {delayed(json::array())}),
               zelk_test::route("GET", "/v2/me/teammates", {delayed(json::array())}),
               zelk_test::route("GET", "/v2/kubernetes/clusters", {delayed(json::array())})}}});
    return server;
}

ApiConfiguration fresh_configuration() { return zelk_test::configuration(platform().url()); }

// One member: the size of what came back, or the failure's text.
using Member = Task<tl::expected<std::size_t, std::string>>;

template <class T>
Member counted(Task<T> request) {
    auto r = co_await request;
    if (!r) co_return tl::unexpected(std::string("request failed"));
    if constexpr (requires { r->value.data; }) {
        co_return r->value.data.size();  // a page, with its body's size
    } else {
        co_return r->size();
    }
}

std::size_t connections_since(std::size_t first_request) {
    auto records = platform().requests();
    std::set<int> ids;
    for (std::size_t i = first_request; i < records.size(); ++i) ids.insert(records[i]["connection"].get<int>());
    return ids.size();
}

template <class Run>
void measure(benchmark::State& state, Run run, std::size_t requests) {
    double ratio_sum = 0, connections_sum = 0;
    std::int64_t iterations = 0;
    for (auto _ : state) {
        const std::size_t before = platform().requests().size();
        auto config = fresh_configuration();
        const auto start = std::chrono::steady_clock::now();
        if (!run(config)) state.SkipWithError("a request failed");
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        ratio_sum += seconds / kDelaySeconds;
        connections_sum += static_cast<double>(connections_since(before));
        ++iterations;
    }
    state.counters["over_ideal"] = ratio_sum / static_cast<double>(iterations);
    state.counters["connections"] = connections_sum / static_cast<double>(iterations);
    state.counters["in_flight"] = static_cast<double>(requests);
}

void BM_ThreeRequestFetch(benchmark::State& state) {
    measure(
        state,
        [](const ApiConfiguration& c) {
            namespace apis = quorvan::apis;
            auto r = quorvan::http::block_on_together(*c.http_client, counted(apis::get_bids_v2_spot_bids_get(c, {})),
                                                      counted(apis::get_instance_types_v2_instance_types_get(c)),
                                                      counted(apis::get_my_teammates_v2_me_teammates_get(c)));
            return r.has_value();
        },
        3);
}

void BM_FiveProjectFetch(benchmark::State& state) {
    measure(
        state,
        [](const ApiConfiguration& c) {
            std::vector<Member> members;
            for (int i = 1; i <= 5; ++i) {
                members.push_back(counted(
                    quorvan::apis::get_kubernetes_clusters_v2_kubernetes_clusters_get(c, "proj_" + std::to_string(i))));
            }
            return quorvan::http::block_on_all(*c.http_client, std::move(members)).has_value();
        },
        5);
}

BENCHMARK(BM_ThreeRequestFetch)->UseManualTime()->Iterations(30)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FiveProjectFetch)->UseManualTime()->Iterations(30)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
