#pragma once

// Frames at fixed seeds compared with the hashes they had when the table was written: work on
// the speed of the creatures and the World must leave every pixel, and every vertex that GL
// feedback reports, as it was.

#include <string>
#include <vector>

// The hashes hold for one build of Mesa's software renderer only: another version, or the same
// on a processor with other vector instructions, rounds differently.
inline constexpr const char* referenceRenderer =
    "4.5 (Compatibility Profile) Mesa 22.3.6, llvmpipe (LLVM 15.0.6, 256 bits)";

struct FrameCheck {
    std::string renderer;  // GL_VERSION and GL_RENDERER of the offscreen context
    int frames = 0;        // compared; none when the renderer is not the reference one
    std::vector<std::string> differences;  // one line per frame that differs
};

// Renders every reference frame when the renderer is the reference one; leaves the World reset
// and no context current.
FrameCheck checkReferenceFrames();
