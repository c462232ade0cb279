#include "saver/random_seed.h"

#include <chrono>

#include "platform/process.h"

namespace {

// A bijective 64-bit mix, so that inputs differing in any bit give unrelated outputs.
std::uint64_t mix(std::uint64_t x) {
    x ^= x >> 30;
    x *= 0xBF58476D1CE4E5B9u;
    x ^= x >> 27;
    x *= 0x94D049BB133111EBu;
    x ^= x >> 31;
    return x;
}

}  // namespace

unsigned randomSeed(std::uint64_t clockTicks, unsigned long processId) {
    const std::uint64_t mixed = mix(clockTicks ^ mix(processId));
    return static_cast<unsigned>(mixed ^ (mixed >> 32));
}

unsigned freshRandomSeed() {
    const auto ticks = std::chrono::system_clock::now().time_since_epoch().count();
    return randomSeed(static_cast<std::uint64_t>(ticks), currentProcessId());
}
