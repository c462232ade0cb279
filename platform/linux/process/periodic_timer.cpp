/*
 * Moves the schedule on by whole periods, so a late call does not shift later ticks.
 */
#include "platform/linux/process/periodic_timer.h"

bool PeriodicTimer::takeTick(Clock::time_point now) {
    if (now < nextTick_)
        return false;
    // With a period of 10 ms, nextTick_ at 100 and now at 125, missedTicks is 2 and nextTick_
    // becomes 130.
    const auto missedTicks = (now - nextTick_) / period_;
    nextTick_ += period_ * (missedTicks + 1);
    return true;
}
