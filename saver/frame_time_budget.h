#pragma once

// Keeps the saver's frames short enough for it to answer input. The host sees a key or a
// signal only between frames, so a frame must end well within a second. The budgets in
// world/limits.h bound the work in samples and seconds of Tail, but what a second of Tail costs
// to draw depends on the machine and the screen: Mesa's software rasteriser on one thread draws
// the heaviest scene at 1920x1080 in about 1.5 s a frame, a GPU in a few milliseconds. So after
// each frame the saver measures how long it took, and from that and the seconds of Tail it drew
// sets the seconds the next frame's Tails may hold (World::drawableTailSeconds).
//
// Drawing time grows with the seconds of Tail (the ribbons' pixels and triangles), but what a
// second costs also changes from frame to frame, with the swarms' speeds, the modes and where
// the ribbons lie: in the heaviest scenes by twice and more. So the cost reckoned with is the
// highest of the recent frames, which fades by costDecayPerFrame a frame, and the Tails may
// hold what frameTimeAim affords at it. Each frame they may also grow to at most twice what
// they held plus startTailSeconds, which is all the first frame may hold, so that a scene that
// fills its Tails at once (fast_forward) reaches its length in a few frames rather than in one
// frame of unknown cost. A scene whose frames stay under the aim, the default one on any
// machine that draws it smoothly, is never cut.

inline constexpr double frameTimeAim = 0.3;
inline constexpr double costDecayPerFrame = 0.97;
inline constexpr double startTailSeconds = 250;

class FrameTimeBudget {
  public:
    // The seconds of Tail the next frame may hold.
    double tailSeconds() const { return tailSeconds_; }
    // A frame took `frameSeconds` and drew `drawnTailSeconds` seconds of Tail.
    void measured(double frameSeconds, double drawnTailSeconds);

  private:
    double tailSeconds_ = startTailSeconds;
    double costPerTailSecond_ = 0;  // seconds of frame time per second of Tail
};
