#pragma once

// The frame benchmarks: stepping the World, drawing it, and drawing its captured vertex
// stream again, for every scene. Names are kind/population/fps[/WIDTHxHEIGHT].

#include <string>

#include "bench/bench_scene.h"

void registerFrameBenchmarks();

std::string stepBenchmarkName(const Population& population, int fps);
std::string drawBenchmarkName(const Population& population, int fps, const Viewport& viewport);
std::string replayBenchmarkName(const Population& population, int fps, const Viewport& viewport);
