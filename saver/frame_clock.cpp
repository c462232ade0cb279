/*
 * Turns a frame rate into a timer period and measures the seconds between frames.
 */
#include "saver/frame_clock.h"

#include <algorithm>
#include <cmath>

#include "saver/settings.h"

bool isUsableFrameRate(double framesPerSecond) {
    return std::isfinite(framesPerSecond) && framesPerSecond > 0;
}

UINT frameTimerPeriod(double framesPerSecond) {
    // Unusable rates are replaced before the division: a NaN would pass through the clamp and
    // reach the cast, which is undefined for it.
    const double rate = isUsableFrameRate(framesPerSecond) ? framesPerSecond : defaultFps;
    const double period = std::trunc(1000 / rate);
    return static_cast<UINT>(std::clamp(period, static_cast<double>(USER_TIMER_MINIMUM),
                                        static_cast<double>(USER_TIMER_MAXIMUM)));
}

double FrameClock::lap(Clock::time_point now) {
    const std::chrono::duration<double> elapsed = now - previous_;
    previous_ = now;
    return std::max(elapsed.count(), 0.0);
}
