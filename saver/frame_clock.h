#pragma once

// How often the saver draws, and how much time each frame covers.

#include <chrono>

#include "platform/window.h"

// Whether a frame rate gives a timer period at all: positive and finite.
bool isUsableFrameRate(double framesPerSecond);

// The frame timer's period in milliseconds: 1000 / fps, truncated (20 fps give 50 ms, 7 give
// 142). A rate that gives no period falls back to the default rate; the result is kept within
// the range a timer accepts, so no frame rate asks for ticks closer than 10 ms.
UINT frameTimerPeriod(double framesPerSecond);

// Measures the time between frames on a monotonic clock, so a clock set back never gives a
// negative step.
class FrameClock {
  public:
    using Clock = std::chrono::steady_clock;

    // The next lap measures from `now`.
    void restart(Clock::time_point now = Clock::now()) { previous_ = now; }
    // Seconds since the previous lap or restart; never below 0.
    double lap(Clock::time_point now = Clock::now());

  private:
    Clock::time_point previous_ = Clock::now();
};
