#pragma once

// A timer that ticks at fixed times, start + k * period, however long the work between ticks
// takes. Ticks that come due while the program is busy count as one, as Windows merges them
// into one WM_TIMER.

#include <chrono>

class PeriodicTimer {
  public:
    using Clock = std::chrono::steady_clock;

    // `period` must be positive.
    PeriodicTimer(std::chrono::milliseconds period, Clock::time_point start)
        : period_(period), nextTick_(start + period) {}

    Clock::time_point nextTick() const { return nextTick_; }

    // Whether a tick is due at `now`. When one is, every tick due by then is taken, and the
    // next one is the first of the fixed times after `now`.
    bool takeTick(Clock::time_point now);

  private:
    std::chrono::milliseconds period_;
    Clock::time_point nextTick_;
};
