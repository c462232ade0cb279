#include "bench/frame_check.h"

#include <algorithm>
#include <bit>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <stdexcept>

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
    std::uint64_t feedback;  // hash of the polygons its drawing sends (visiblePolygons)
};

// The pixel hashes were taken from the code before its speed work, the feedback hashes from
// the same code's feedback as visiblePolygons gives it.
// clang-format off
constexpr ReferenceFrame referenceFrames[] = {
    {"defaults, 640x360, 5 s", 1, {640, 360}, {defaultGlowmites, true}, false, 20, 5,
     0x79db2bad963f6381, 0x0deca79686d8d6e8},
    {"defaults, Baits drawn, camera turning, a swarm glowing, 640x360, 47 s", 2, {640, 360},
     {defaultGlowmites, true}, true, 20, 47, 0x2cb88665887af99c, 0xd9205b732bf426d6},
    {"defaults, fading Tails, a swarm glowing, 640x360, 14 s", 3, {640, 360},
     {defaultGlowmites, true}, false, 20, 14, 0x8df5f56e1c5750b3, 0x48d20d1bbc3e1f95},
    {"1,000 Glowmites, 64x64, 60 fps, 3 s", 3, {64, 64}, {1000, false}, false, 60, 3,
     0x4badaad17251712a, 0x271121ef8307f987},
    {"the most Glowmites, 1920x1080, 3 s", 4, {1920, 1080}, {mostGlowmites, false}, false, 20, 3,
     0x2ed0b38006ea44a9, 0xb6a9a248874f8ead},
};
// clang-format on

constexpr std::uint64_t hashStart = 14695981039346656037u;

// FNV-1a, 64 bits, going on from `h`.
std::uint64_t hashBytes(const void* data, std::size_t size, std::uint64_t h = hashStart) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) {
        h ^= bytes[i];
        h *= 1099511628211u;
    }
    return h;
}

// The polygons in GL_3D_COLOR feedback, each the bits of its values after the token, sorted,
// without those whose every corner is transparent. The scene is blended additively, so these
// are what decides the pixels: neither the order of the polygons nor the transparent ones can
// show.
std::vector<std::vector<std::uint32_t>> visiblePolygons(const std::vector<GLfloat>& values) {
    constexpr std::size_t valuesPerVertex = 7;  // x, y, z, red, green, blue, alpha
    std::vector<std::vector<std::uint32_t>> polygons;
    for (std::size_t i = 0; i < values.size();) {
        if (values[i] != GL_POLYGON_TOKEN || i + 1 >= values.size())
            throw std::runtime_error("feedback holds more than polygons");
        const auto corners = static_cast<std::size_t>(values[i + 1]);
        const auto first = values.begin() + static_cast<std::ptrdiff_t>(i + 1);
        const std::size_t end = i + 2 + corners * valuesPerVertex;
        if (end > values.size())
            throw std::runtime_error("feedback ends inside a polygon");
        bool visible = false;
        for (std::size_t k = 0; k < corners; ++k)
            visible = visible || values[i + 2 + k * valuesPerVertex + 6] != 0;
        if (visible) {
            std::vector<std::uint32_t>& polygon = polygons.emplace_back();
            std::transform(first, values.begin() + static_cast<std::ptrdiff_t>(end),
                           std::back_inserter(polygon),
                           [](GLfloat v) { return std::bit_cast<std::uint32_t>(v); });
        }
        i = end;
    }
    std::sort(polygons.begin(), polygons.end());
    return polygons;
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
        std::uint64_t feedback = hashStart;
        {
            OffscreenFrame frame(reference.viewport.width, reference.viewport.height);
            startWorld(frame.width(), frame.height(), reference.seed);
            const double dt = 1.0 / reference.fps;
            const int frames = static_cast<int>(std::lround(reference.seconds * reference.fps));
            for (int k = 1; k < frames; ++k)
                world.step(dt);
            renderWorldFrame(dt);
            pixels = hashBytes(frame.rgba().data(), frame.rgba().size());
            for (const auto& polygon : visiblePolygons(feedbackOfWorldDraw()))
                feedback = hashBytes(polygon.data(), polygon.size() * sizeof(polygon[0]), feedback);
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
