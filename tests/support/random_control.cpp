#include "support/random_control.h"

#include <cstdint>

#include "util/utils.h"

namespace {

// The multiplicative inverse of an odd number modulo 2^32, by Newton's iteration.
std::uint32_t inverse(std::uint32_t a) {
    std::uint32_t x = a;
    for (int i = 0; i < 5; ++i) x *= 2 - a * x;
    return x;
}

}  // namespace

unsigned seedGivingNextValue(int value) {
    const std::uint32_t next = static_cast<std::uint32_t>(value) << 16;
    return (next - 2531011u) * inverse(214013u);
}

void makeNextValue(int value) { seedRandom(seedGivingNextValue(value)); }
