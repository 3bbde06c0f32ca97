// Decoding a large bid page into models, against nlohmann::json::parse of the
// same bytes in the same run.
//
//   decode_bench                      Google Benchmark runs of both
//   decode_bench --once decode|nlohmann|none
//                                     one pass only, for measuring peak memory
//                                     with /usr/bin/time -v ("none" builds the
//                                     body and stops: the baseline)
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "models/body_decoders.hpp"

namespace {

// A page of `count` bids, each with a nested `launch_specification`, in the
// shape the platform sends (about 700 bytes per bid).
std::string make_bid_page(std::size_t count) {
    std::string body = "{\"data\":[";
    for (std::size_t i = 0; i < count; ++i) {
        if (i) body += ',';
        body += fmt::format(
            R"({{"fid":"bid_{:08x}a1b2c3d4","name":"training-run-{}","project":"proj_7f3a9c0e1d2b","created_by":"user_{:06}",)"
            R"("created_at":"2024-05-{:02}T{:02}:{:02}:00.123456Z","deactivated_at":{},"limit_price":"${}.{:02}",)"
            R"("instance_quantity":{},"instance_type":"it_{:04}","region":"{}","instances":[)",
            i, i, i % 977, 1 + i % 28, i % 24, i % 60, i % 3 ? "null" : "\"2024-06-01T00:00:00Z\"", 1 + i % 40, i % 100,
            1 + i % 8, i % 37, i % 2 ? "us-central1-a" : "eu-west1-b");
        for (std::size_t k = 0; k < 1 + i % 4; ++k) body += fmt::format(R"({}"inst_{:08x}_{}")", k ? "," : "", i, k);
        body += fmt::format(
            R"(],"launch_specification":{{"volumes":["vol_{:06}"],"ssh_keys":["sshkey_a1b2c3","sshkey_{:06}"],)"
            R"("startup_script":"#!/bin/bash\nset -euo pipefail\necho \"node {} ready\" \u2014 done\n",)"
            R"("kubernetes_cluster":null,"image_version":"ubuntu-22.04-cuda12","memory_gb":{}}},)"
            R"("status":"{}","labels":{{"team":"ml","tier":[1,2,3]}}}})",
            i, i % 500, i, 64 * (1 + i % 8), i % 5 == 0 ? "Terminated" : "Allocated");
    }
    body += "],\"next_cursor\":\"cursor_000042\"}";
    return body;
}

const std::string& page() {
    static const std::string body = [] {
        std::string b = make_bid_page(32000);
        return b;
    }();
    return body;
}

// Decodes the page `make` gives into models.
void BM_DecodeIntoModels(benchmark::State& state, const std::string& (*make)()) {
    const std::string& body = make();
    for (auto _ : state) {
        auto result = quorvan::models::decode_get_bids_response(body);
        if (!result) state.SkipWithError(result.error().message.c_str());
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.size()));
    state.counters["body_MB"] = static_cast<double>(body.size()) / 1e6;
}
BENCHMARK_CAPTURE(BM_DecodeIntoModels, ascii, page)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// The same page with its names and scripts in raw multi-byte UTF-8, which
// the reader validates byte by byte (the page above escapes its one
// non-ASCII character).
const std::string& non_ascii_page() {
    static const std::string body = [] {
        std::string b = page();
        auto replace_all = [&b](std::string_view from, std::string_view to) {
            for (auto at = b.find(from); at != std::string::npos; at = b.find(from, at + to.size())) {
                b.replace(at, from.size(), to);
            }
        };
        replace_all("training-run-",
                    "\xD0\xBE\xD0\xB1\xD1\x83\xD1\x87\xD0\xB5\xD0\xBD\xD0\xB8\xD0\xB5-"
                    "\xE8\xA8\x93\xE7\xB7\xB4-\xF0\x9F\x98\x80-");
        replace_all("\\u2014 done", "\xE2\x80\x94 \xD0\xB3\xD0\xBE\xD1\x82\xD0\xBE\xD0\xB2\xD0\xBE");
        return b;
    }();
    return body;
}

BENCHMARK_CAPTURE(BM_DecodeIntoModels, non_ascii, non_ascii_page)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_NlohmannParse(benchmark::State& state) {
    const std::string& body = page();
    for (auto _ : state) {
        auto value = nlohmann::json::parse(body);
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.size()));
}
BENCHMARK(BM_NlohmannParse)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--once") == 0) {
        const std::string& body = page();
        std::size_t count = 0;
        if (std::strcmp(argv[2], "decode") == 0) {
            auto result = quorvan::models::decode_get_bids_response(body);
            if (!result) return 1;
            count = result->data.size();
        } else if (std::strcmp(argv[2], "nlohmann") == 0) {
            count = nlohmann::json::parse(body)["data"].size();
        }
        std::printf("body %zu bytes, %zu bids\n", body.size(), count);
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
