/*
 * Steers the random source in two ways: by solving its linear step backwards for one exact value,
 * or by trying seeds until a run of draws fits.
 */
#include "support/random_control.h"

#include <cstdint>
#include <stdexcept>

#include "util/utils.h"

namespace {

// The multiplicative inverse of an odd number modulo 2^32, by Newton's iteration.
std::uint32_t inverse(std::uint32_t a) {
    // An odd a is its own inverse modulo 8, so x starts with 3 correct bits; each round doubles
    // them, and five rounds pass the 32 needed.
    std::uint32_t x = a;
    for (int i = 0; i < 5; ++i)
        x *= 2 - a * x;
    return x;
}

}  // namespace

unsigned seedGivingNextValue(int value) {
    // Solves seed * 214013 + 2531011 = value << 16 modulo 2^32 for the seed.
    const std::uint32_t next = static_cast<std::uint32_t>(value) << 16;
    return (next - 2531011u) * inverse(214013u);
}

void makeNextValue(int value) {
    seedRandom(seedGivingNextValue(value));
}

unsigned makeNextDraws(const std::vector<DrawRange>& ranges) {
    for (unsigned seed = 1; seed < (1u << 28); ++seed) {
        seedRandom(seed);
        bool fits = true;
        for (const DrawRange& r : ranges) {
            const double u = randomUnit();
            if (u < r.lo || u >= r.hi) {
                fits = false;
                break;
            }
        }
        if (fits) {
            // The trial draws moved the source on, so it is seeded again.
            seedRandom(seed);
            return seed;
        }
    }
    throw std::runtime_error("no seed gives the requested draws");
}

std::vector<double> peekDraws(unsigned seed, int count) {
    seedRandom(seed);
    std::vector<double> draws;
    for (int i = 0; i < count; ++i)
        draws.push_back(randomUnit());
    seedRandom(seed);
    return draws;
}
