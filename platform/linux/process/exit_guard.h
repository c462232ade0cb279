#pragma once

// A stored file is replaced whole or not at all, so a forced exit must not fall in the middle of
// its write and leave the temporary file behind. Whatever writes one holds an ExitGuard, and
// exitWhenUnguarded waits for every guard to go before it ends the process.

#include <mutex>

class ExitGuard {
  public:
    ExitGuard();

  private:
    std::lock_guard<std::mutex> lock_;
};

// Ends the process at once with `status` (as _exit: no handlers, no flushing), but not while an
// ExitGuard is held.
[[noreturn]] void exitWhenUnguarded(int status);
