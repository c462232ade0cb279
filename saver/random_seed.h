#pragma once

// A seed for the random source that differs between runs, even between savers started in the
// same second: a fine clock reading mixed with the process id.

#include <cstdint>

unsigned randomSeed(std::uint64_t clockTicks, unsigned long processId);

// randomSeed of the current calendar clock and this process.
unsigned freshRandomSeed();
