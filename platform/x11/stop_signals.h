#pragma once

// SIGTERM and SIGINT as a file descriptor the event loop can wait on: the handler only writes a
// byte into a pipe, and the loop does the closing.

class StopSignals {
  public:
    StopSignals();
    // Puts back the handlers that were there before.
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // Becomes readable when a stop signal has arrived.
    int fd() const;
    // Whether a stop signal has arrived since the last call.
    bool takeArrived();
};
