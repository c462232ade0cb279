#pragma once

// The saver the idle mode runs: this program again, full screen, as a child process. There is
// at most one; the idle mode waits on fd() to learn that it has ended.

#include <sys/types.h>

#include <string>
#include <vector>

class SaverChild {
  public:
    SaverChild() = default;
    ~SaverChild() { end(); }
    SaverChild(const SaverChild&) = delete;
    SaverChild& operator=(const SaverChild&) = delete;

    // Starts `arguments` (after the program name) unless a saver runs already; false, with a
    // line on stderr, when it cannot start.
    bool start(const std::vector<std::string>& arguments, bool onWayland);
    bool running() const { return pid_ > 0; }
    // Readable once the running saver has ended; -1 when none runs.
    int fd() const { return pidFd_; }
    // Collects the ended saver and reports on stderr how it ended, unless it ended as asked
    // (status 0, or the SIGTERM of end()).
    void reap();
    // Asks the saver to go (SIGTERM) and waits for it, killing it if it has not gone within
    // half a second.
    void end();

  private:
    void collect(int status);

    pid_t pid_ = -1;
    int pidFd_ = -1;
    bool asked_ = false;
};
