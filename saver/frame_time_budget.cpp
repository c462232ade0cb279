#include "saver/frame_time_budget.h"

#include <algorithm>
#include <cmath>

void FrameTimeBudget::measured(double frameSeconds, double drawnTailSeconds) {
    if (!(frameSeconds > 0) || !std::isfinite(frameSeconds) || !(drawnTailSeconds >= 0))
        return;
    // The frame's fixed part is counted in, as if it were Tails: an overestimate while the
    // Tails are short, which lets them grow until the frame's whole time is at the aim.
    const double cost = frameSeconds / std::max(drawnTailSeconds, startTailSeconds);
    costPerTailSecond_ = std::max(cost, costPerTailSecond_ * costDecayPerFrame);
    const double growth = 2 * drawnTailSeconds + startTailSeconds;
    tailSeconds_ = std::max(std::min(frameTimeAim / costPerTailSecond_, growth), startTailSeconds);
}
