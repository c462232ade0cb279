#pragma once

// The one simulation object: it owns every creature, the world clock, the wind, the camera, the
// major-mode schedule, the two mode weight tables and the Settings block.

#include <limits>
#include <memory>
#include <vector>

#include "saver/settings.h"
#include "util/utils.h"
#include "util/vec3.h"
#include "world/limits.h"

class Bait;
class Glowmite;
class Tail;

inline constexpr double noTailAgeLimit = std::numeric_limits<double>::infinity();

// What Tails keep of their samples once the next sub-step has dropped those as old as
// tail_length: how many, the age of each one's oldest, and how many Tails keep any.
struct KeptTailSamples {
    std::size_t samples = 0;
    double seconds = 0;
    std::size_t tails = 0;
    void add(const Tail& tail, double length);
};

class World {
  public:
    World();
    // Deletes the Baits, then the Glowmites (whose Tails pass to fadingTails), then the Tails.
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // Deletes every creature and brings every field back to its start-up value.
    void reset();

    // Default Settings and default mode weights; fps is left alone.
    void setDefaults();

    // Population. Counts are unsigned 32-bit numbers; world/limits.h caps what they can ask.
    // The first scene: Baits, Glowmites in groups, the starting wind, the first event.
    void populate();
    // Up to `count` Glowmites, never past maxmites, in groups that share a centre and a leader.
    void addGlowmites(std::uint32_t count);
    // Up to `count` followers of one random Bait, earliest first, never below minmites.
    void killGlowmites(std::uint32_t count);

    // Frame work.
    void setupView(int width, int height);
    void applyCamera();
    void draw();
    void step(double dt);
    void stepOnce(double dt);

    // Scene-wide events: schedules the next one, then starts or ends `key`.
    void startMajorMode(int key);

    std::vector<std::unique_ptr<Bait>> baits;
    std::vector<std::unique_ptr<Glowmite>> glowmites;
    std::vector<std::unique_ptr<Tail>> fadingTails;
    Vec3 cameraPosition;
    double cameraAngle = 0;  // degrees
    Vec3 cameraAxis;         // not kept at unit length
    double now = 0;          // world clock, seconds
    Vec3 wind;
    Vec3 windDrift;  // each component +1 or -1 once populated
    double nextWindShift = 0;
    int nextMajorMode = 0;
    double nextMajorTime = 0;
    double matrixStart = -1;  // matrix-mode clock; -1 while matrix mode is off
    Vec3 matrixAxis;
    // The frame budget (world/limits.h). What all Tails keep for the next sub-step, counted in
    // the latest normal one (a Tail's seconds are its oldest sample's age), and the seconds of
    // Tail the host can draw within its frame time (see FrameTimeBudget), which bound them as
    // maxSecondsInAllTails does, where the host sets them; whether they cut Tails in the latest
    // frame. While the next sub-step would take the Tails past a budget, the samples each Tail
    // may keep and the age at which its samples go whatever tail_length says, which cut the
    // longest Tails first; otherwise no limit at all. And what the latest normal sub-step
    // updated (samples, Glowmites and Baits).
    KeptTailSamples keptTailSamples;
    double drawableTailSeconds = std::numeric_limits<double>::infinity();
    bool tailsCutToDrawable = false;
    std::size_t tailSampleLimit = maxTailSamples;
    double tailAgeLimit = noTailAgeLimit;
    std::uint64_t subStepUpdates = 0;
    WeightedTable majorModeWeights;
    WeightedTable baitModeWeights;
    Settings settings;

  private:
    void deleteCreatures();
    // Sets the Tails' limits for a sub-step of `dt` from what they hold now.
    void limitTails(double dt);

    // What each Tail would hold after the sub-step, when the limits need it.
    std::vector<double> tailSampleGrowth_;
    std::vector<double> tailSecondGrowth_;
};

extern World world;

// Half-extents of the region the swarms move in; zero until the view is set up.
extern Vec3 sceneBounds;
