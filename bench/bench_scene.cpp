/*
 * Holds one scene at a time: the global World and an offscreen context, remembered by the key they
 * were built from. useScene returns at once when asked for that key again; otherwise it replaces
 * both and steps the new World until its Tails are full. releaseScene drops both, and
 * tailSampleCount reads whichever World is there.
 */
#include "bench/bench_scene.h"

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>

#include "creatures/glowmite.h"
#include "creatures/tail.h"
#include "tools/offscreen_frame.h"
#include "tools/world_frames.h"
#include "world/world.h"

namespace {

constexpr unsigned sceneSeed = 1;
// World time run before measuring, beyond the lifetime of a Tail sample.
constexpr double settleSeconds = 0.5;

bool operator==(const SceneKey& a, const SceneKey& b) {
    return a.population.glowmites == b.population.glowmites &&
           a.population.defaults == b.population.defaults && a.fps == b.fps &&
           a.viewport.width == b.viewport.width && a.viewport.height == b.viewport.height;
}

std::unique_ptr<OffscreenFrame> context;
std::optional<SceneKey> current;
int builds = 0;

}  // namespace

std::string populationLabel(const Population& population) {
    // Thousands separated by commas.
    const std::string digits = std::to_string(population.glowmites);
    std::string label;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in where the digits still to come are a multiple of three: "1000" has three
        // left at i = 1 and becomes "1,000". The test on i keeps "137" from starting with one.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            label += ',';
        label += digits[i];
    }
    return population.defaults ? label + " (defaults)" : label;
}

int useScene(const SceneKey& key) {
    if (current && *current == key)
        return builds;
    context.reset();
    world.reset();
    if (!key.population.defaults) {
        world.settings.minmites = key.population.glowmites;
        world.settings.maxmites = key.population.glowmites;
    }
    context = std::make_unique<OffscreenFrame>(key.viewport.width, key.viewport.height);
    startWorld(key.viewport.width, key.viewport.height, sceneSeed);
    if (world.glowmites.size() != static_cast<std::size_t>(key.population.glowmites))
        throw std::runtime_error("the World holds " + std::to_string(world.glowmites.size()) +
                                 " Glowmites, not " + std::to_string(key.population.glowmites));
    const double dt = 1.0 / key.fps;
    // Rounded up so that the run is not cut short: a tail_length of 1.02 at 20 fps gives 1.52 /
    // 0.05 = 30.4, hence 31 steps.
    const int frames =
        static_cast<int>(std::ceil((world.settings.tail_length + settleSeconds) / dt));
    for (int k = 0; k < frames; ++k)
        world.step(dt);
    world.nextMajorTime = std::numeric_limits<double>::infinity();
    current = key;
    // The first scene is number 1, so a caller that starts its remembered number at 0 sees it as
    // new.
    return ++builds;
}

void releaseScene() {
    world.reset();
    context.reset();
    // Without this, asking for the same key again would return early with no context.
    current.reset();
}

std::size_t tailSampleCount() {
    std::size_t samples = 0;
    for (const auto& mite : world.glowmites)
        samples += mite->tail->points.size();
    for (const auto& tail : world.fadingTails)
        samples += tail->points.size();
    return samples;
}
