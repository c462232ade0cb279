#pragma once

// The scenes the benchmarks measure: the World at a given population and frame time, run until
// its Tails are full, in an offscreen OpenGL context of a given size.

#include <cstddef>
#include <string>

#include "world/limits.h"

// Glowmites in the scene; `defaultGlowmites` is what the default Settings populate.
struct Population {
    int glowmites;
    bool defaults;  // the default Settings as they are, rather than a fixed count
};

// The defaults, a thousand, and as many as the World allows.
inline constexpr int defaultGlowmites = 137;
inline constexpr int mostGlowmites = static_cast<int>(maxGlowmites);
inline constexpr Population populations[] = {
    {defaultGlowmites, true}, {1000, false}, {mostGlowmites, false}};
inline constexpr int frameRates[] = {20, 60};

struct Viewport {
    int width;
    int height;
};

inline constexpr Viewport smallViewport{64, 64};
inline constexpr Viewport screenViewport{1920, 1080};

struct SceneKey {
    Population population;
    int fps;
    Viewport viewport;
};

std::string populationLabel(const Population& population);

// Makes the scene current: an offscreen context of the viewport's size and the World populated
// from a fixed seed, run for longer than a Tail lives. Scene-wide events are then held off, so
// that every measured frame has the same population and nothing freezes. Throws
// std::runtime_error when the World holds another number of Glowmites than asked. Asking for the
// current scene again leaves it (and the World's progress since) as it is. Returns a number
// that changes whenever the scene is built anew.
int useScene(const SceneKey& key);

// Resets the World and deletes the scene's context: to be called before the program ends, since
// Mesa cannot release a context once exit has begun taking it down.
void releaseScene();

// Samples in every Tail of the World, the fading ones included.
std::size_t tailSampleCount();
