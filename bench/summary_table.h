#pragma once

// The one table the benchmark run prints: every scene side by side, then each target with what
// was measured against it. Markdown, so that it can go into the README as it is.

#include <map>
#include <string>
#include <utility>

#include "bench/frame_check.h"
#include "bench/peak_memory.h"
#include "bench/run_results.h"

// By (glowmites, fps).
using PeakMemory = std::map<std::pair<int, int>, MemoryPeaks>;

void printSummary(const std::string& machine, const RunResults& results, const PeakMemory& peaks,
                  const FrameCheck& frames);
