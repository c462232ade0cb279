/*
 * Registers a benchmark that copies one whole buffer into another per iteration and reports the
 * bytes moved, from which the library derives a rate.
 */
#include "bench/copy_bandwidth.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/run_results.h"

namespace {

void copyBuffer(benchmark::State& state) {
    // Filled first, so that no page is first touched while timing.
    std::vector<char> from(copyBufferBytes, 1);
    std::vector<char> to(copyBufferBytes, 0);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), copyBufferBytes);
        // Makes the compiler assume the copied bytes are read, so it cannot drop the memcpy.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * copyBufferBytes));
}

}  // namespace

void registerCopyBenchmark() {
    benchmark::RegisterBenchmark(copyBenchmarkName, copyBuffer)
        ->Repetitions(benchmarkRounds)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
}
