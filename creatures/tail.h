#pragma once

#include "util/ring_deque.h"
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
    // Starts loading what update reads first, so that a caller can overlap that wait with
    // other work.
    void prefetch() const;

    // Newest at the front. One ring of storage per Tail: a Tail that has reached its length
    // allocates nothing more, and stepping reads its samples in order through memory.
    RingDeque<TailPoint> points;
    Glowmite* owner;  // none once its Glowmite is gone
};
