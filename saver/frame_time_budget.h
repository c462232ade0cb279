#pragma once

#include <limits>

// Keeps the saver's frames short enough for it to answer input. The host sees a key or a
// signal only between frames, so a frame must end well within a second. The budgets in
// world/limits.h bound the work in samples and seconds of Tail, but what a second of Tail costs
// to draw depends on the machine and the screen: Mesa's software rasteriser on one thread draws
// the heaviest scene at 1920x1080 in 1.2 s a frame on average, a GPU in a few milliseconds. So after
// each frame the saver measures how long it took to draw (stepping has a budget of its own),
// and from that and the seconds of Tail it drew sets the seconds the next frame's Tails may
// hold (World::drawableTailSeconds).
//
// The Tails of the next frame may hold what two reckonings of the cost afford in frameTimeAim.
// One takes the whole of the latest frame as the cost of its Tails: more than the next frame
// can cost for as much Tail, so that Tails grow towards the aim and never past it while a
// second of Tail costs what it did. But what a second costs changes from frame to frame, with
// the swarms' speeds, the modes and how much of the screen the ribbons cover: in the heaviest
// scenes by two or three times. So the other takes the part the Tails do not change (the
// clear, the glyphs, the swap) to be at most what the quickest frame took, and the rest at the
// highest cost per second of Tail of the recent frames, fading by costDecayPerFrame a frame.
// Each frame the Tails may also grow to at most twice what they held plus startTailSeconds,
// which is all the first frame may hold, so that a scene that fills its Tails at once
// (fast_forward) reaches its length in a few frames rather than in one frame of unknown cost.
// A scene whose frames stay under the aim, the default one on any machine that draws it
// smoothly, is never cut.

inline constexpr double frameTimeAim = 0.3;
inline constexpr double costDecayPerFrame = 0.97;
inline constexpr double startTailSeconds = 250;

class FrameTimeBudget {
  public:
    // The seconds of Tail the next frame may hold.
    double tailSeconds() const { return tailSeconds_; }
    // A frame took `frameSeconds` and drew `drawnTailSeconds` seconds of Tail.
    void measured(double frameSeconds, double drawnTailSeconds);
    // Whether tailSeconds is what the measured cost affords, rather than the growth a frame
    // allows.
    bool boundByCost() const { return boundByCost_; }

  private:
    double tailSeconds_ = startTailSeconds;
    bool boundByCost_ = false;
    double quickestFrame_ = std::numeric_limits<double>::infinity();
    double costPerTailSecond_ = 0;  // seconds of drawing per second of Tail, beyond the quickest
};
