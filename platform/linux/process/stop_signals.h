#pragma once

// SIGTERM and SIGINT, taken from the start of the saver run. Until the event loop runs, a stop
// signal ends the program at once with exit status 0: nothing is open that needs closing, and
// a start-up blocked on a server that does not answer must not outlive the request to go. Once
// the loop runs, the handler only writes a byte into a pipe the loop waits on, and the loop does
// the closing.

class StopSignals {
  public:
    StopSignals();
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
};
