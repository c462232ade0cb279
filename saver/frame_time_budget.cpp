#include "saver/frame_time_budget.h"

#include <algorithm>
#include <cmath>
#include <limits>

void FrameTimeBudget::measured(double frameSeconds, double drawnTailSeconds) {
    if (!(frameSeconds > 0) || !std::isfinite(frameSeconds) || !(drawnTailSeconds >= 0))
        return;
    constexpr double unbounded = std::numeric_limits<double>::infinity();
    // This frame's cost as if all of it were Tails: more than the next frame can cost for as
    // much Tail, whatever its fixed part.
    const double atThisCost =
        std::max(drawnTailSeconds, startTailSeconds) * frameTimeAim / frameSeconds;
    // The recent highest cost beyond the quickest frame's.
    quickestFrame_ = std::min(quickestFrame_, frameSeconds);
    const double cost =
        drawnTailSeconds > 0 ? (frameSeconds - quickestFrame_) / drawnTailSeconds : 0;
    costPerTailSecond_ = std::max(cost, costPerTailSecond_ * costDecayPerFrame);
    const double room = frameTimeAim - quickestFrame_;
    double atRecentCost = unbounded;
    if (room <= 0)
        atRecentCost = 0;
    else if (costPerTailSecond_ > 0)
        atRecentCost = room / costPerTailSecond_;
    const double affordable = std::min(atThisCost, atRecentCost);
    const double growth = 2 * drawnTailSeconds + startTailSeconds;
    boundByCost_ = affordable < growth;
    tailSeconds_ = std::max(std::min(affordable, growth), startTailSeconds);
}
