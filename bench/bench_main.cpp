// glowmites-bench: what a frame costs, how that grows with the population, and how close it is
// to what the work itself needs. Prints one table on stdout; progress goes to stderr.
//
//   glowmites-bench [Google Benchmark options]   everything, then the table
//   glowmites-bench --check-frames               only the comparison with the reference frames
//   glowmites-bench --fragments POPULATION FPS   only the fragments a frame of that scene makes
//                                                at 1920x1080 (scripts/bench-saver's limit);
//                                                POPULATION: defaults, 1000 or 5000

#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iterator>
#include <string>
#include <thread>

#include "bench/bench_scene.h"
#include "bench/copy_bandwidth.h"
#include "bench/fill_floor.h"
#include "bench/frame_benchmarks.h"
#include "bench/frame_check.h"
#include "bench/peak_memory.h"
#include "bench/proc_field.h"
#include "bench/run_results.h"
#include "bench/summary_table.h"
#include "tools/offscreen_frame.h"
#include "world/world.h"

namespace {

std::string machine() {
    const std::string memory = procField("/proc/meminfo", "MemTotal");
    char gib[32] = "unknown memory";
    if (const long kib = std::atol(memory.c_str()); kib > 0)
        std::snprintf(gib, sizeof gib, "%.1f GiB", kib / 1048576.0);
    OffscreenFrame context(1, 1);
    return procField("/proc/cpuinfo", "model name") + ", " +
           std::to_string(std::thread::hardware_concurrency()) + " CPUs, " + gib + ", " +
           reinterpret_cast<const char*>(glGetString(GL_RENDERER));
}

// Exit status of --check-frames when the frames could not be compared, which CTest counts as
// a skipped test.
constexpr int notCompared = 77;

FrameCheck checkFrames() {
    std::fprintf(stderr, "Comparing frames with the reference...\n");
    FrameCheck check = checkReferenceFrames();
    if (check.frames == 0) {
        std::fprintf(stderr,
                     "frames not compared: the reference frames were drawn by %s, this is %s\n",
                     referenceRenderer, check.renderer.c_str());
    }
    for (const std::string& difference : check.differences)
        std::fprintf(stderr, "frame differs: %s\n", difference.c_str());
    return check;
}

// The fragments of a frame of one of the populations at `fps`, as the fill floor counts them.
int printFragments(const std::string& glowmites, const char* fps) {
    const auto population =
        std::find_if(std::begin(populations), std::end(populations), [&](const Population& p) {
            return (p.defaults ? "defaults" : std::to_string(p.glowmites)) == glowmites;
        });
    const int rate = std::atoi(fps);
    if (population == std::end(populations) || rate <= 0) {
        std::fprintf(stderr, "glowmites-bench: no scene of %s Glowmites at %s fps\n",
                     glowmites.c_str(), fps);
        return 2;
    }
    useScene({*population, rate, screenViewport});
    world.applyCamera();
    std::printf("%llu\n", static_cast<unsigned long long>(fragmentsOfWorldDraw()));
    return 0;
}

PeakMemory measurePeakMemory() {
    PeakMemory peaks;
    for (const Population& population : populations) {
        for (const int fps : frameRates) {
            std::fprintf(stderr, "Peak memory of %s Glowmites at %d fps...\n",
                         populationLabel(population).c_str(), fps);
            peaks[{population.glowmites, fps}] = peakMemory({population, fps, screenViewport});
        }
    }
    return peaks;
}

int run(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], peakMemoryMode) == 0)
        return runPeakMemoryChild(argc - 2, argv + 2);
    if (argc == 2 && std::strcmp(argv[1], "--check-frames") == 0) {
        const FrameCheck check = checkFrames();
        if (check.frames == 0)
            return notCompared;
        return check.differences.empty() ? 0 : 1;
    }
    if (argc == 4 && std::strcmp(argv[1], "--fragments") == 0)
        return printFragments(argv[2], argv[3]);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 2;
    const FrameCheck frames = checkFrames();
    registerFrameBenchmarks();
    registerCopyBenchmark();
    RunResults results;
    benchmark::RunSpecifiedBenchmarks(&results);
    benchmark::Shutdown();
    const PeakMemory peaks = measurePeakMemory();
    printSummary(machine(), results, peaks, frames);
    return frames.differences.empty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    int status = 1;
    try {
        status = run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "glowmites-bench: %s\n", e.what());
    }
    releaseScene();
    return status;
}
