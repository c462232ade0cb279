#include "bench/frame_benchmarks.h"

#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include "bench/run_results.h"
#include "bench/vertex_stream.h"
#include "world/world.h"

namespace {

std::string sceneName(const Population& population, int fps) {
    return std::to_string(population.glowmites) + "/" + std::to_string(fps);
}

std::string viewportName(const Viewport& viewport) {
    return std::to_string(viewport.width) + "x" + std::to_string(viewport.height);
}

void stepFrames(benchmark::State& state, SceneKey key) {
    useScene(key);
    const double dt = 1.0 / key.fps;
    for (auto _ : state)
        world.step(dt);
    state.counters["samples"] = static_cast<double>(tailSampleCount());
    state.counters["glowmites"] = static_cast<double>(world.glowmites.size());
}

// glFinish: the rasteriser works on threads of its own, and a frame is done when it has.
void drawFrames(benchmark::State& state, SceneKey key) {
    useScene(key);
    for (auto _ : state) {
        world.applyCamera();
        world.draw();
        glFinish();
    }
}

// The capture is kept for the later rounds on the same scene.
void replayFrames(benchmark::State& state, SceneKey key) {
    static int capturedScene = 0;
    static VertexStream stream;
    if (const int scene = useScene(key); scene != capturedScene) {
        stream = VertexStream::capture();
        capturedScene = scene;
    }
    for (auto _ : state) {
        world.applyCamera();
        stream.replay();
        glFinish();
    }
    state.counters["vertices"] = static_cast<double>(stream.vertexCount());
}

}  // namespace

std::string stepBenchmarkName(const Population& population, int fps) {
    return "step/" + sceneName(population, fps);
}

std::string drawBenchmarkName(const Population& population, int fps, const Viewport& viewport) {
    return "draw/" + sceneName(population, fps) + "/" + viewportName(viewport);
}

std::string replayBenchmarkName(const Population& population, int fps, const Viewport& viewport) {
    return "replay/" + sceneName(population, fps) + "/" + viewportName(viewport);
}

void registerFrameBenchmarks() {
    // The steps come first, each on a scene of its own, so that no drawing before them leaves
    // the rasteriser's memory in the caches they measure.
    for (const Population& population : populations) {
        for (const int fps : frameRates) {
            benchmark::RegisterBenchmark(stepBenchmarkName(population, fps).c_str(), stepFrames,
                                         SceneKey{population, fps, smallViewport})
                ->Repetitions(benchmarkRounds)
                ->UseRealTime()
                ->Unit(benchmark::kMillisecond);
        }
    }
    // A draw and its replay share one scene that nothing steps in between, so both draw the
    // same frame: the one right after the warm-up.
    for (const Population& population : populations) {
        for (const int fps : frameRates) {
            for (const Viewport& viewport : {smallViewport, screenViewport}) {
                const SceneKey key{population, fps, viewport};
                for (int round = 0; round < benchmarkRounds; ++round) {
                    benchmark::RegisterBenchmark(
                        drawBenchmarkName(population, fps, viewport).c_str(), drawFrames, key)
                        ->UseRealTime()
                        ->Unit(benchmark::kMillisecond);
                    benchmark::RegisterBenchmark(
                        replayBenchmarkName(population, fps, viewport).c_str(), replayFrames, key)
                        ->UseRealTime()
                        ->Unit(benchmark::kMillisecond);
                }
            }
        }
    }
}
