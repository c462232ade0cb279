#pragma once

// The frame benchmarks, for every scene: stepping the World; drawing it; drawing its Tails alone
// against the floor of submitting the same triangles ready-made, and on the screen against
// filling as many fragments as its frame makes. Names are kind/population/fps[/WIDTHxHEIGHT].

#include <string>

#include "bench/bench_scene.h"

void registerFrameBenchmarks();

std::string stepBenchmarkName(const Population& population, int fps);
std::string drawBenchmarkName(const Population& population, int fps, const Viewport& viewport);
std::string tailBenchmarkName(const Population& population, int fps, const Viewport& viewport);
std::string tailFloorBenchmarkName(const Population& population, int fps);
std::string fillFloorBenchmarkName(const Population& population, int fps);
