#include "bench/frame_benchmarks.h"

#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <cstdint>

#include "bench/fill_floor.h"
#include "bench/run_results.h"
#include "bench/tail_floor.h"
#include "bench/viewport_quads.h"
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

void tailFrames(benchmark::State& state, SceneKey key) {
    useScene(key);
    for (auto _ : state) {
        world.applyCamera();
        drawWorldTails();
        glFinish();
    }
}

// The meshes are kept for the later rounds on the same scene.
void tailFloorFrames(benchmark::State& state, SceneKey key) {
    static int capturedScene = 0;
    static TailFloor floor;
    if (const int scene = useScene(key); scene != capturedScene) {
        floor = TailFloor::capture();
        capturedScene = scene;
    }
    for (auto _ : state) {
        world.applyCamera();
        floor.draw();
        glFinish();
    }
}

// As many fragments as the scene's frame makes, counted once per scene.
void fillFloorFrames(benchmark::State& state, SceneKey key) {
    static int countedScene = 0;
    static std::uint64_t fragments = 0;
    if (const int scene = useScene(key); scene != countedScene) {
        world.applyCamera();
        fragments = fragmentsOfWorldDraw();
        countedScene = scene;
    }
    for (auto _ : state) {
        fillFragments(fragments);
        glFinish();
    }
    state.counters["fragments"] = static_cast<double>(fragments);
}

}  // namespace

std::string stepBenchmarkName(const Population& population, int fps) {
    return "step/" + sceneName(population, fps);
}

std::string drawBenchmarkName(const Population& population, int fps, const Viewport& viewport) {
    return "draw/" + sceneName(population, fps) + "/" + viewportName(viewport);
}

std::string tailBenchmarkName(const Population& population, int fps, const Viewport& viewport) {
    return "tails/" + sceneName(population, fps) + "/" + viewportName(viewport);
}

std::string tailFloorBenchmarkName(const Population& population, int fps) {
    return "tail-floor/" + sceneName(population, fps) + "/" + viewportName(smallViewport);
}

std::string fillFloorBenchmarkName(const Population& population, int fps) {
    return "fill-floor/" + sceneName(population, fps) + "/" + viewportName(screenViewport);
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
    // A draw and its floors share one scene that nothing steps in between, so all draw the
    // same frame: the one right after the warm-up. Their rounds alternate.
    const auto add = [](const std::string& name, auto function, const SceneKey& key) {
        benchmark::RegisterBenchmark(name.c_str(), function, key)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
    };
    for (const Population& population : populations) {
        for (const int fps : frameRates) {
            const SceneKey small{population, fps, smallViewport};
            for (int round = 0; round < benchmarkRounds; ++round) {
                add(drawBenchmarkName(population, fps, smallViewport), drawFrames, small);
                add(tailBenchmarkName(population, fps, smallViewport), tailFrames, small);
                add(tailFloorBenchmarkName(population, fps), tailFloorFrames, small);
            }
            const SceneKey screen{population, fps, screenViewport};
            for (int round = 0; round < benchmarkRounds; ++round) {
                add(drawBenchmarkName(population, fps, screenViewport), drawFrames, screen);
                add(tailBenchmarkName(population, fps, screenViewport), tailFrames, screen);
                add(fillFloorBenchmarkName(population, fps), fillFloorFrames, screen);
            }
        }
    }
}
