#pragma once

// Peak memory of the renderer for a scene: a fresh process (this program, started again in a
// mode of its own) runs the World until its Tails are full, draws two frames and reports the
// high-water mark of its resident set (VmHWM) before and after drawing. The child reads it
// itself because the ru_maxrss that wait4 reports for a posix_spawn child also counts the
// parent's peak from before the exec.

#include "bench/bench_scene.h"

// The argument that starts the child mode.
inline constexpr const char* peakMemoryMode = "--peak-memory-of";
// The child mode, with the arguments after the mode: glowmites, defaults (0 or 1), fps, width
// and height. Prints both peaks in KiB on stdout; returns an exit status.
int runPeakMemoryChild(int argc, char** argv);

struct MemoryPeaks {
    long worldKiB;  // with the World populated and its Tails full
    long drawnKiB;  // and after drawing it, with the rasteriser's memory
};

// Throws std::runtime_error when the child fails.
MemoryPeaks peakMemory(const SceneKey& key);
