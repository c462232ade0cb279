#pragma once

// Frames at fixed seeds compared with the hashes they had when the table was written: work on
// the speed of the creatures and the World must leave every pixel, and every vertex that GL
// feedback reports, as it was.

#include <string>
#include <vector>

struct FrameCheck {
    int frames = 0;
    std::vector<std::string> differences;  // one line per frame that differs
};

// Renders every reference frame; leaves the World reset and no context current.
FrameCheck checkReferenceFrames();
