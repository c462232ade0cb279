#pragma once

// SIGTERM and SIGINT, taken from the start of the saver run. Until the event loop runs, a stop
// signal ends the program at once with exit status 0: nothing is open that needs closing, and
// a start-up blocked on a server that does not answer must not outlive the request to go. Once
// the loop runs, the handler writes a byte into a pipe the loop waits on, and the loop does the
// closing. But the loop may be blocked inside the GL or the window system's library, waiting on
// a display server that does not answer (one that is stopped, say), where it never sees the
// byte: so a watchdog thread ends the program, with status 0, if it is still there
// forcedExitAfter a stop signal. A loop with children to end on its way out (the idle mode's)
// may instead be waited for.

#include <chrono>
#include <thread>

inline constexpr std::chrono::milliseconds forcedExitAfter{400};

// What happens when the loop has not ended forcedExitAfter a stop signal.
enum class StuckLoop { Exits, IsWaitedFor };

class StopSignals {
  public:
    explicit StopSignals(StuckLoop stuck = StuckLoop::Exits);
    // Puts back the handlers that were there before.
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // From now on stop signals wait in fd() for the event loop.
    void handOverToLoop();
    // Becomes readable when a stop signal has arrived.
    int fd() const;
    // Whether a stop signal has arrived since the last call.
    bool takeArrived();

  private:
    std::thread watchdog_;  // with StuckLoop::Exits
};
