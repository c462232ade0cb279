#include "bench/frame_check.h"

#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "bench/bench_scene.h"
#include "bench/world_feedback.h"
#include "tools/offscreen_frame.h"
#include "tools/world_frames.h"
#include "world/world.h"

namespace {

struct ReferenceFrame {
    const char* name;
    unsigned seed;
    Viewport viewport;
    Population population;
    bool drawBait;
    int fps;
    double seconds;          // world time at the frame
    std::uint64_t pixels;    // hash of the frame's RGBA bytes
    std::uint64_t feedback;  // hash of the feedback values of its drawing
};

// The hashes were taken from the code before its speed work.
// clang-format off
constexpr ReferenceFrame referenceFrames[] = {
    {"defaults, 640x360, 5 s", 1, {640, 360}, {defaultGlowmites, true}, false, 20, 5,
     0x79db2bad963f6381, 0xce8b91a5bedd68f3},
    {"defaults, Baits drawn, camera turning, a swarm glowing, 640x360, 47 s", 2, {640, 360},
     {defaultGlowmites, true}, true, 20, 47, 0x2cb88665887af99c, 0x914aec1d654e99b2},
    {"defaults, fading Tails, a swarm glowing, 640x360, 14 s", 3, {640, 360},
     {defaultGlowmites, true}, false, 20, 14, 0x8df5f56e1c5750b3, 0xbfee1123cae7d12d},
    {"1,000 Glowmites, 64x64, 60 fps, 3 s", 3, {64, 64}, {1000, false}, false, 60, 3,
     0x4badaad17251712a, 0x8c5fcb2d9068d13b},
    {"the most Glowmites, 1920x1080, 3 s", 4, {1920, 1080}, {mostGlowmites, false}, false, 20, 3,
     0x2ed0b38006ea44a9, 0x79ce154ee23263a2},
};
// clang-format on

// FNV-1a, 64 bits.
std::uint64_t hashBytes(const void* data, std::size_t size,
                        std::uint64_t h = 14695981039346656037u) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) {
        h ^= bytes[i];
        h *= 1099511628211u;
    }
    return h;
}

std::string hex(std::uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%016" PRIx64, value);
    return text;
}

}  // namespace

FrameCheck checkReferenceFrames() {
    FrameCheck check;
    {
        const OffscreenFrame probe(1, 1);
        check.renderer = std::string(reinterpret_cast<const char*>(glGetString(GL_VERSION))) +
                         ", " + reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    }
    if (check.renderer != referenceRenderer)
        return check;
    for (const ReferenceFrame& reference : referenceFrames) {
        world.reset();
        if (!reference.population.defaults) {
            world.settings.minmites = reference.population.glowmites;
            world.settings.maxmites = reference.population.glowmites;
        }
        world.settings.draw_bait = reference.drawBait;
        std::uint64_t pixels = 0;
        std::uint64_t feedback = 0;
        {
            OffscreenFrame frame(reference.viewport.width, reference.viewport.height);
            startWorld(frame.width(), frame.height(), reference.seed);
            const double dt = 1.0 / reference.fps;
            const int frames = static_cast<int>(std::lround(reference.seconds * reference.fps));
            for (int k = 1; k < frames; ++k)
                world.step(dt);
            renderWorldFrame(dt);
            pixels = hashBytes(frame.rgba().data(), frame.rgba().size());
            const std::vector<GLfloat> values = feedbackOfWorldDraw();
            feedback = hashBytes(values.data(), values.size() * sizeof(GLfloat));
        }
        ++check.frames;
        if (pixels != reference.pixels || feedback != reference.feedback)
            check.differences.push_back(std::string(reference.name) + ": pixels " + hex(pixels) +
                                        ", feedback " + hex(feedback) + " (reference " +
                                        hex(reference.pixels) + ", " + hex(reference.feedback) +
                                        ")");
    }
    world.reset();
    return check;
}
