#pragma once

#include <deque>

#include "util/utils.h"
#include "util/vec3.h"

class Glowmite;

// One sample of a Tail.
struct TailPoint {
    Vec3 position;
    Rgba rgba;
    double age = 0;
    bool glow = false;
};

// The ribbon a Glowmite drags: one sample per sub-step, drifting with the wind and expiring
// after Settings tail_length seconds; it outlives its Glowmite until its last sample expires.
class Tail {
public:
    explicit Tail(Glowmite* owner) : owner(owner) {}
    virtual ~Tail() = default;
    virtual void draw();
    // True once the Tail has no owner and no samples left.
    virtual bool update(double dt);

    std::deque<TailPoint> points;  // newest at the front
    Glowmite* owner;               // none once its Glowmite is gone
};
