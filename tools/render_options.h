#pragma once

// The command line of glowmites-render, parsed into what a run needs.

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "tools/option_reader.h"

// Frame sizes beyond these are refused before anything is allocated: the largest side Mesa
// renders, and a frame buffer of at most 256 MiB.
inline constexpr int maxFrameSide = 16384;
inline constexpr long long maxFramePixels = 8192LL * 8192;

struct RenderOptions {
    int width = 640;
    int height = 360;
    std::optional<unsigned> seed;   // none: seeded from the clock
    double fps = 20;                // each frame steps the World by 1 / fps seconds
    double seconds = 10;            // world time to run
    std::string out;                // the PNG to write; with `every`, a name holding one %d
    int every = 0;                  // 0: only the last frame; K: every K-th frame
    bool reportFrameTimes = false;  // print the slowest frame's time on stderr at the end
    bool help = false;

    // seconds x fps, rounded; parseRenderOptions makes sure it fits an int.
    int frameCount() const;
};

// The arguments after the program's name. A request for help returns at once with `help` set.
std::variant<RenderOptions, OptionError> parseRenderOptions(
    const std::vector<std::string_view>& args);

// The name of frame `frame` of a sequence: the %d of a pattern that parseRenderOptions
// accepted, replaced by the number.
std::string frameFileName(const std::string& pattern, int frame);

// What --help prints.
std::string renderUsage();
