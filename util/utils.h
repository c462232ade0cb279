#pragma once

// The random convention, the per-axis clamp, colours, weighted choice of keys and timed events:
// the small helpers every subsystem leans on.

#include <cstdint>
#include <deque>
#include <vector>

#include "util/vec3.h"

// ---- Random source -------------------------------------------------------------------------
// One process-wide generator of 15-bit values (0..32767): the linear congruential generator of
// the classic C run-time, so that one seed gives the same scene on every platform.

inline constexpr int randomMax = 32767;

void seedRandom(unsigned seed);

// The next generator value, 0..32767.
int randomValue();

// u in [0, 1): one generator value divided by 32768.
double randomUnit();

// A uniform integer in [lo, hi] other than `excluded`; stops the program when lo == hi.
int randomIntExcept(int lo, int hi, int excluded);

// Limits each component of v to [-limit, +limit] separately; NaN components stay as they are.
void clampComponents(Vec3& v, double limit);

// ---- Colours -------------------------------------------------------------------------------

struct Rgba {
    float red = 0;
    float green = 0;
    float blue = 0;
    float alpha = 0;
    friend bool operator==(const Rgba&, const Rgba&) = default;
};

struct Hsva {
    float hue = 0;  // degrees, kept within [0, 360] by its users
    float saturation = 0;
    float value = 0;
    float alpha = 0;
    friend bool operator==(const Hsva&, const Hsva&) = default;
};

// A hue brought into [0, 360]: above 360 it comes down by whole turns to at most 360, below 0
// it goes up to at least 0; 360 itself stays.
float wrappedHue(float hue);

// The hexcone model with the hue in degrees; alpha is copied.
Rgba hsvToRgb(const Hsva& c);

// ---- Weighted table ------------------------------------------------------------------------

struct WeightedEntry {
    std::int32_t key = 0;
    double weight = 0;
};

// Integer keys with relative weights, drawn at random in proportion to their weight.
class WeightedTable {
public:
    void append(int key, double weight);
    // Changes the first entry with `key`, or appends one when there is none.
    void setWeight(int key, double weight);
    void clear();
    // A key drawn by weight, or -1 when no entry has a positive weight. Always one draw.
    int choose() const;

    const std::vector<WeightedEntry>& entries() const { return entries_; }
    // Running sum of the weights, kept up to date by the edits rather than recomputed.
    double total() const { return total_; }

private:
    std::vector<WeightedEntry> entries_;
    double total_ = 0;
};

// ---- Event queue ---------------------------------------------------------------------------

struct TimedEvent {
    std::int32_t event = 0;
    double dueTime = 0;
};

// Pending events in due-time order; events due at the same time keep the order they were
// scheduled in.
class EventQueue {
public:
    void schedule(int event, double dueTime);
    bool isDue(double now) const;
    // Removes the earliest event and returns it; only after isDue returned true.
    int popFront();
    void clear();

    const std::deque<TimedEvent>& entries() const { return entries_; }

private:
    std::deque<TimedEvent> entries_;
};
