// glowmites-soak: steps the real World for a long stretch of world time, as fast as it runs,
// and checks that its creature counts stay within their limits and that its memory stops
// growing once the scene has settled.

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tools/offscreen_frame.h"
#include "tools/soak_options.h"
#include "tools/tool_main.h"
#include "tools/world_frames.h"
#include "world/world.h"

#if defined(__SANITIZE_ADDRESS__)
// From the sanitizer's runtime; GCC installs no header for it.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

constexpr const char* program = "glowmites-soak";

// The saver's default frame time.
constexpr double stepSeconds = 0.05;
// Drawn frames are tiny: the soak is about the World, not the rasteriser. 16:9 gives the
// scene bounds of a wide screen.
constexpr int frameWidth = 64;
constexpr int frameHeight = 36;

// How much the floor of the heap in use may rise after the second report. The resident memory
// follows high-water marks (the allocator keeps freed creatures and Tail samples for reuse,
// and whether it gives them back depends on where they lie), so it is reported but not
// judged. The bytes in use are what a leak adds to, but they swing with the scene and with
// Mesa's buffers by several MiB between one moment and the next; their lowest point over a
// report period does not, as the scene comes back to its fewest creatures, while a leak lifts
// it for good, though by how much it lies above the fewest creatures still varies by a MiB or
// two from one period to the next. The first period is a warm-up, in which Mesa sets itself up
// for drawing: the floor of the second is the one later floors are held to. A leak of one
// Tail (about 4 KiB) per major event, some 240 an hour, lifts it 4 MiB in about four hours
// and 20 MiB in a day.
constexpr double memoryToleranceMiB = 4;
// Steps between two looks at the heap in use.
constexpr long long heapSampleSteps = 20;

double mebibytes(double bytes) {
    return bytes / (1024.0 * 1024.0);
}

double residentMiB() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return mebibytes(static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)));
}

// What the program has allocated and not freed, whatever the allocator keeps besides. Under
// the address sanitizer its own allocator holds the memory and knows.
double heapInUseMiB() {
#if defined(__SANITIZE_ADDRESS__)
    return mebibytes(static_cast<double>(__sanitizer_get_current_allocated_bytes()));
#else
    const struct mallinfo2 info = mallinfo2();
    return mebibytes(static_cast<double>(info.uordblks + info.hblkhd));
#endif
}

// The least and most a count may be, and the least and most it was within one report.
class CountWatch {
  public:
    CountWatch(const char* name, std::size_t lowest, std::size_t highest)
        : name_(name), lowest_(lowest), highest_(highest) {}

    // False, with the reason in `why`, when the count left its limits.
    bool note(std::size_t count, std::string& why) {
        least_ = std::min(least_, count);
        most_ = std::max(most_, count);
        if (count >= lowest_ && count <= highest_)
            return true;
        why = std::string(name_) + " " + std::to_string(count) + " left their limits " +
              std::to_string(lowest_) + ".." + std::to_string(highest_);
        return false;
    }
    // "glowmites 137 (100..175)": the range seen since the last report, which starts anew.
    std::string report() {
        std::string text = std::string(name_) + " " + std::to_string(least_) + ".." +
                           std::to_string(most_) + " (limits " + std::to_string(lowest_) + ".." +
                           std::to_string(highest_) + ")";
        least_ = SIZE_MAX;
        most_ = 0;
        return text;
    }

  private:
    const char* name_;
    std::size_t lowest_;
    std::size_t highest_;
    std::size_t least_ = SIZE_MAX;
    std::size_t most_ = 0;
};

bool everyModeCanRun() {
    for (const WeightedTable* table : {&world.baitModeWeights, &world.majorModeWeights}) {
        for (const WeightedEntry& entry : table->entries()) {
            if (entry.weight <= 0)
                return false;
        }
    }
    return true;
}

int run(const SoakOptions& options) {
    world.setDefaults();
    if (!everyModeCanRun()) {
        complain(program,
                 "the default mode weights are not all positive; not every mode would run");
        return runFailed;
    }
    const OffscreenFrame frame(frameWidth, frameHeight);  // the current context while it lives
    startWorld(frameWidth, frameHeight, chooseSeed(program, options.seed));

    const Settings& s = world.settings;
    const std::size_t firstBaits = world.baits.size();
    // A merge needs more than minbaits Baits and a split fewer than maxbaits; Glowmites are
    // killed down to minmites and created up to maxmites. Fading Tails come only from a kill,
    // which happens at most once in ten seconds of world time and whose Tails fade out within
    // tail_length seconds, so they are never more than one kill's worth.
    CountWatch baits("baits", std::min<std::size_t>(s.minbaits, firstBaits),
                     std::max<std::size_t>(s.maxbaits, firstBaits));
    CountWatch glowmites("glowmites", s.minmites, s.maxmites);
    CountWatch fading("fading tails", 0, s.maxmites - s.minmites);

    const long long steps = std::llround(options.hours * 3600 / stepSeconds);
    const long long reportSteps = std::max(1LL, std::llround(options.reportSeconds / stepSeconds));
    std::map<int, long> events;     // major events run, by key
    std::vector<double> floorsMiB;  // the lowest heap in use of each report period
    double floorMiB = heapInUseMiB();
    std::vector<std::vector<char>> leaked;
    const auto started = std::chrono::steady_clock::now();
    for (long long step = 1; step <= steps; ++step) {
        const double due = world.nextMajorTime;
        const int pending = world.nextMajorMode;
        world.step(stepSeconds);
        if (world.nextMajorTime != due) {
            ++events[pending];
            if (options.leakKiB > 0)
                leaked.emplace_back(static_cast<std::size_t>(options.leakKiB) * 1024, '\1');
        }
        std::string why;
        if (!baits.note(world.baits.size(), why) || !glowmites.note(world.glowmites.size(), why) ||
            !fading.note(world.fadingTails.size(), why)) {
            complain(program,
                     why + " at " + std::to_string(step * stepSeconds) + " s of world time");
            return runFailed;
        }
        if (options.drawEvery > 0 && step % options.drawEvery == 0)
            renderStillWorldFrame();
        if (step % heapSampleSteps == 0)
            floorMiB = std::min(floorMiB, heapInUseMiB());
        if (step % reportSteps != 0 && step != steps)
            continue;
        const double inUse = floorMiB;
        floorsMiB.push_back(inUse);
        floorMiB = heapInUseMiB();
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        std::printf(
            "hour %.2f: %s, %s, %s, heap in use at least %.2f MiB, resident %.1f MiB, "
            "%.0f s\n",
            static_cast<double>(step) * stepSeconds / 3600, baits.report().c_str(),
            glowmites.report().c_str(), fading.report().c_str(), inUse, residentMiB(), wall);
        std::fflush(stdout);
    }

    std::printf("major events by key:");
    for (const auto& [key, count] : events)
        std::printf(" %d:%ld", key, count);
    std::printf("\n");
    if (floorsMiB.size() < 3) {
        std::printf("lowest heap in use: too few report periods to judge\n");
        return 0;
    }
    const double settledMiB = floorsMiB[1];
    const double highestMiB = *std::max_element(floorsMiB.begin() + 2, floorsMiB.end());
    std::printf(
        "lowest heap in use: %.2f MiB in the second report period, at most %.2f MiB in a "
        "later one\n",
        settledMiB, highestMiB);
    const double growth = highestMiB - settledMiB;
    if (growth > memoryToleranceMiB) {
        complain(program, "the lowest heap in use rose by " + std::to_string(growth) +
                              " MiB after the second report, more than the " +
                              std::to_string(memoryToleranceMiB) + " MiB allowed");
        return runFailed;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    return toolMain(program, argc, argv, parseSoakOptions, soakUsage, run);
}
