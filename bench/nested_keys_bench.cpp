// Reading a fetched kubeconfig whose extra value is a chain of mapping keys
// nested DEPTH deep over one long scalar: the duplicate-key check must cost
// time linear in the file, however deep the keys nest.
//
//   nested_keys_bench           Google Benchmark runs over a table of shapes
#include <benchmark/benchmark.h>

#include <string>

#include "commands/kubernetes/kubeconfig/yaml_form.hpp"

namespace {

// A kubeconfig whose `x-deep` holds `{? {? ... {? "AAAA...": v} ...: v}: v}`:
// each level's only key is the mapping of the level below, the innermost
// key a double-quoted scalar of `bytes` bytes.
std::string nested_keys_document(std::size_t depth, std::size_t bytes) {
    std::string text = "apiVersion: v1\nkind: Config\nx-deep: ";
    text.reserve(text.size() + bytes + 10 * depth + 16);
    for (std::size_t i = 0; i < depth; ++i) text += "{? ";
    text += '"';
    text.append(bytes, 'A');
    text += '"';
    for (std::size_t i = 0; i < depth; ++i) text += ": v}";
    text += '\n';
    return text;
}

void BM_NestedKeys(benchmark::State& state) {
    const auto depth = static_cast<std::size_t>(state.range(0));
    const auto bytes = static_cast<std::size_t>(state.range(1)) << 20;
    const std::string text = nested_keys_document(depth, bytes);
    for (auto _ : state) {
        auto config = zelk::commands::kubernetes::parse_kubeconfig(text);
        if (!config) state.SkipWithError(config.error().message().c_str());
        benchmark::DoNotOptimize(config);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// {depth, MiB}: the depth the composer allows at that place, over a small and
// a large scalar, and a shallow chain over the large one for comparison.
BENCHMARK(BM_NestedKeys)
    ->Args({1, 15})
    ->Args({125, 1})
    ->Args({125, 15})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
