#include "saver/frame_clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>

#include "platform/linux/process/periodic_timer.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

TEST(FrameTimer, PeriodForEachFrameRate) {
    const struct {
        double fps;
        UINT period;
    } cases[] = {
        {20, 50},
        {7, 142},
        {30, 33},
        {1, 1000},
        {0.5, 2000},
        // No period of their own: the default 20 frames per second.
        {0, 50},
        {-1, 50},
        {std::numeric_limits<double>::quiet_NaN(), 50},
        {std::numeric_limits<double>::infinity(), 50},
        // Kept within what a timer accepts.
        {100, 10},
        {1000, 10},
        {1e-12, USER_TIMER_MAXIMUM},
    };
    for (const auto& c : cases)
        EXPECT_EQ(frameTimerPeriod(c.fps), c.period) << "fps " << c.fps;
}

TEST(FrameClock, MeasuresSecondsBetweenStamps) {
    const Clock::time_point origin{};
    FrameClock clock;
    clock.restart(origin + 10950ms);
    EXPECT_NEAR(clock.lap(origin + 11020ms), 0.07, 1e-12);
    EXPECT_NEAR(clock.lap(origin + 11070ms), 0.05, 1e-12);
    EXPECT_EQ(clock.lap(origin + 11070ms), 0);
    // A stamp before the previous one gives no step backwards.
    EXPECT_EQ(clock.lap(origin + 11000ms), 0);
    EXPECT_NEAR(clock.lap(origin + 11010ms), 0.01, 1e-12);
}

TEST(FrameClock, FirstFrameMeasuresFromRestart) {
    const Clock::time_point origin{};
    FrameClock clock;
    clock.lap(origin);
    clock.restart(origin + 5s);  // populating took five seconds
    EXPECT_NEAR(clock.lap(origin + 5s + 50ms), 0.05, 1e-12);
}

TEST(FrameTimer, TicksAtFixedTimesAndMergesLateOnes) {
    const Clock::time_point start{};
    PeriodicTimer timer(50ms, start);
    FrameClock clock;
    clock.restart(start);
    EXPECT_FALSE(timer.takeTick(start + 49ms));
    EXPECT_TRUE(timer.takeTick(start + 50ms));
    EXPECT_NEAR(clock.lap(start + 50ms), 0.05, 1e-12);
    // A frame that was taken 8 ms late does not shift the later ticks.
    EXPECT_TRUE(timer.takeTick(start + 108ms));
    EXPECT_EQ(timer.nextTick(), start + 150ms);
    // The program was busy through the ticks at 150, 200 and 250: they come as one tick, and
    // the frame clock makes it one longer step.
    clock.lap(start + 108ms);
    EXPECT_TRUE(timer.takeTick(start + 270ms));
    EXPECT_NEAR(clock.lap(start + 270ms), 0.162, 1e-12);
    EXPECT_FALSE(timer.takeTick(start + 299ms));
    EXPECT_EQ(timer.nextTick(), start + 300ms);
    EXPECT_TRUE(timer.takeTick(start + 300ms));
}

}  // namespace
