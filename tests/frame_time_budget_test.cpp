#include "saver/frame_time_budget.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// A machine whose frame takes `fixed` seconds plus `perTailSecond` for each second of Tail it
// draws, and a scene whose Tails would hold `wanted` seconds: they hold what the budget lets.
struct Machine {
    const char* name;
    double fixed;
    double perTailSecond;
};

struct Frames {
    std::vector<double> frameSeconds;
    std::vector<double> heldSeconds;
};

Frames run(const Machine& machine, double wanted, int frames) {
    FrameTimeBudget budget;
    Frames result;
    for (int i = 0; i < frames; ++i) {
        const double held = std::min(wanted, budget.tailSeconds());
        const double took = machine.fixed + machine.perTailSecond * held;
        budget.measured(took, held);
        result.frameSeconds.push_back(took);
        result.heldSeconds.push_back(held);
    }
    return result;
}

TEST(FrameTimeBudget, HeavyScenesSettleAtTheAimAndLightOnesAreWhole) {
    const struct {
        Machine machine;
        double wanted;
        bool whole;  // every Tail-second the scene wants, once grown
    } cases[] = {
        // The heaviest scene (11,500 s of Tail) as measured on one software thread.
        {{"1920x1080, one thread", 0.05, 0.123e-3}, 11'500, false},
        {{"3840x2160, one thread", 0.1, 0.5e-3}, 11'500, false},
        // The same scene with the rasteriser's threads, and on a GPU.
        {{"1920x1080, threads", 0.02, 0.015e-3}, 11'500, true},
        {{"GPU", 0.002, 0.1e-6}, 11'500, true},
        // The default scene (under 600 s) on one thread at 3840x2160.
        {{"default scene, 3840x2160, one thread", 0.05, 0.4e-3}, 600, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.machine.name);
        const Frames r = run(c.machine, c.wanted, 80);
        // The quickest frame, taken for the part Tails do not change, drew some Tails too:
        // a little over the aim at most.
        for (const double took : r.frameSeconds)
            ASSERT_LE(took, 1.1 * frameTimeAim);
        for (std::size_t i = 60; i < r.heldSeconds.size(); ++i) {
            if (c.whole)
                ASSERT_EQ(r.heldSeconds[i], c.wanted) << "frame " << i;
            else
                ASSERT_GT(r.frameSeconds[i], 0.95 * frameTimeAim) << "frame " << i;
        }
    }
}

TEST(FrameTimeBudget, ASlowFrameCutsTheTailsAndTheyGrowBackAfterIt) {
    FrameTimeBudget budget;
    constexpr double wanted = 2'000;
    const auto cheap = [](double held) { return 0.01 + 0.1e-3 * held; };  // 0.21 s whole
    double held = 0;
    for (int i = 0; i < 20; ++i) {
        held = std::min(wanted, budget.tailSeconds());
        budget.measured(cheap(held), held);
    }
    ASSERT_EQ(std::min(wanted, budget.tailSeconds()), wanted);
    // The machine is busy for one frame, which takes four times as long.
    budget.measured(4 * cheap(wanted), wanted);
    EXPECT_LT(budget.tailSeconds(), wanted);
    EXPECT_GE(budget.tailSeconds(), startTailSeconds);
    for (int i = 0; i < 60; ++i) {
        held = std::min(wanted, budget.tailSeconds());
        budget.measured(cheap(held), held);
    }
    EXPECT_EQ(std::min(wanted, budget.tailSeconds()), wanted);
}

TEST(FrameTimeBudget, FramesTooSlowWithoutTailsKeepSomeAndMeasuresWithoutATimeAreIgnored) {
    FrameTimeBudget budget;
    budget.measured(2.0, 0);  // the glyphs alone take two seconds
    EXPECT_EQ(budget.tailSeconds(), startTailSeconds);
    for (const double took : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN(),
                              std::numeric_limits<double>::infinity()}) {
        budget.measured(took, 100);
        EXPECT_EQ(budget.tailSeconds(), startTailSeconds) << took;
    }
}

}  // namespace
