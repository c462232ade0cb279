// Runs a seeded scene for a number of frames and prints where every creature is, so that the
// Linux and the Windows builds can be compared. No window or OpenGL context is needed: the
// World's view setup and stepping draw nothing.
//
//   scene_dump SEED FRAMES [WIDTH HEIGHT]

#include <cstdio>
#include <cstdlib>

#include "creatures/bait.h"
#include "creatures/glowmite.h"
#include "util/utils.h"
#include "world/world.h"

namespace {

constexpr double frameSeconds = 1.0 / 20;

void printPosition(const char* kind, std::size_t index, const Vec3& p) {
    std::printf("%s %zu %.9g %.9g %.9g\n", kind, index, p.x, p.y, p.z);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 5) {
        std::fprintf(stderr, "usage: scene_dump SEED FRAMES [WIDTH HEIGHT]\n");
        return 2;
    }
    const auto seed = static_cast<unsigned>(std::strtoul(argv[1], nullptr, 10));
    const int frames = std::atoi(argv[2]);
    const int width = argc == 5 ? std::atoi(argv[3]) : 1024;
    const int height = argc == 5 ? std::atoi(argv[4]) : 768;

    world.setupView(width, height);
    seedRandom(seed);
    world.populate();
    for (int i = 0; i < frames; ++i)
        world.step(frameSeconds);

    std::printf("now %.9g baits %zu glowmites %zu fading %zu next-draw %d\n", world.now,
                world.baits.size(), world.glowmites.size(), world.fadingTails.size(),
                randomValue());
    for (std::size_t i = 0; i < world.baits.size(); ++i)
        printPosition("bait", i, world.baits[i]->position);
    for (std::size_t i = 0; i < world.glowmites.size(); ++i)
        printPosition("mite", i, world.glowmites[i]->position);
    return 0;
}
