#pragma once

// An idle spell as an event-driven source reports it (idle, then resumed), and the wait before
// it is said to be idle again when its saver was refused.

#include <algorithm>
#include <chrono>
#include <optional>

class IdleSpell {
  public:
    using Clock = std::chrono::steady_clock;

    void idled() { idle_ = true; }
    void resumed() {
        idle_ = false;
        askAgainAt_.reset();
    }
    void refused(std::chrono::milliseconds wait) { askAgainAt_ = Clock::now() + wait; }

    // How long until the refused spell asks again; -1 when it will not.
    int millisecondsToAskAgain() const {
        if (!askAgainAt_)
            return -1;
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*askAgainAt_ - Clock::now());
        return static_cast<int>(std::max<std::chrono::milliseconds::rep>(wait.count(), 0));
    }
    // Whether the refused spell, still idle, asks again now.
    bool asksAgain() {
        if (!askAgainAt_ || Clock::now() < *askAgainAt_)
            return false;
        askAgainAt_.reset();
        return idle_;
    }

  private:
    bool idle_ = false;
    std::optional<Clock::time_point> askAgainAt_;
};
