// glowmites-soak: steps the real World for a long stretch of world time, as fast as it runs,
// and checks that its creature counts stay within their limits and that its memory stops
// growing once the scene has settled.

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <string>

#include "tools/offscreen_frame.h"
#include "tools/soak_options.h"
#include "tools/tool_main.h"
#include "tools/world_frames.h"
#include "world/world.h"

namespace {

constexpr const char* program = "glowmites-soak";

// The saver's default frame time.
constexpr double stepSeconds = 0.05;
// Drawn frames are tiny: the soak is about the World, not the rasteriser. 16:9 gives the
// scene bounds of a wide screen.
constexpr int frameWidth = 64;
constexpr int frameHeight = 36;

// How much the resident memory may still grow after the first report. Memory follows its
// high-water marks: the allocator keeps freed creatures and Tail samples for reuse, the lists
// keep their largest capacity, and Mesa keeps the vertex buffers of the largest frame drawn so
// far. The most creatures and the longest Tails may come after the first hour, and frames drawn
// every 100 steps meet them soon after: the World's own share of such a peak (175 Glowmites and
// 75 fading Tails of 45 samples of 56 bytes) is under 1 MiB, the frame's buffers a few times
// that. A leak of one Tail (about 3 KiB) per major event, some 240 an hour, would add over
// 15 MiB by the end of a day.
constexpr double memoryToleranceMiB = 4;

double residentMiB() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) /
           (1024.0 * 1024.0);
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
    std::map<int, long> events;  // major events run, by key
    std::optional<double> settledMiB;
    double largestMiB = 0;
    const auto started = std::chrono::steady_clock::now();
    for (long long step = 1; step <= steps; ++step) {
        const double due = world.nextMajorTime;
        const int pending = world.nextMajorMode;
        world.step(stepSeconds);
        if (world.nextMajorTime != due)
            ++events[pending];
        std::string why;
        if (!baits.note(world.baits.size(), why) || !glowmites.note(world.glowmites.size(), why) ||
            !fading.note(world.fadingTails.size(), why)) {
            complain(program,
                     why + " at " + std::to_string(step * stepSeconds) + " s of world time");
            return runFailed;
        }
        if (options.drawEvery > 0 && step % options.drawEvery == 0)
            renderStillWorldFrame();
        if (step % reportSteps != 0 && step != steps)
            continue;
        const double resident = residentMiB();
        if (!settledMiB)
            settledMiB = resident;
        largestMiB = std::max(largestMiB, resident);
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        std::printf("hour %.2f: %s, %s, %s, resident %.1f MiB, %.0f s\n",
                    static_cast<double>(step) * stepSeconds / 3600, baits.report().c_str(),
                    glowmites.report().c_str(), fading.report().c_str(), resident, wall);
        std::fflush(stdout);
    }

    std::printf("major events by key:");
    for (const auto& [key, count] : events)
        std::printf(" %d:%ld", key, count);
    std::printf("\n");
    const double growth = largestMiB - *settledMiB;
    std::printf("resident memory: %.1f MiB at the first report, at most %.1f MiB after it\n",
                *settledMiB, largestMiB);
    if (growth > memoryToleranceMiB) {
        complain(program, "the resident memory grew by " + std::to_string(growth) +
                              " MiB after the first report, more than the " +
                              std::to_string(memoryToleranceMiB) + " MiB allowed");
        return runFailed;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    return toolMain(program, argc, argv, parseSoakOptions, soakUsage, run);
}
