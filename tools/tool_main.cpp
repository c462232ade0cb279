/*
 * Writes messages to stderr behind the program's name and settles a run's seed, announcing it only
 * when the clock supplied it.
 */
#include "tools/tool_main.h"

#include "tools/world_frames.h"

void complain(const char* program, const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", program, message.c_str());
}

unsigned chooseSeed(const char* program, const std::optional<unsigned>& asked) {
    if (asked)
        return *asked;
    const unsigned seed = seedFromClock();
    complain(program, "seed " + std::to_string(seed));
    return seed;
}
