#pragma once

// A program the idle mode runs as its child: the saver, or the lock command. The idle mode waits
// on fd() to learn that it has ended, and reap() says on stderr how it ended, unless it ended as
// asked.

#include <sys/types.h>

#include <string>
#include <vector>

class ChildProgram {
  public:
    // `what` names it in messages: "the saver", "the lock command \"...\"". A child that
    // `endsWithUs` is ended when the object goes, and when the idle mode dies; one that does not
    // (a locker, which must never unlock the screen on the idle mode's account) is left to run.
    ChildProgram(std::string what, bool endsWithUs)
        : what_(std::move(what)), endsWithUs_(endsWithUs) {}
    ~ChildProgram();
    ChildProgram(const ChildProgram&) = delete;
    ChildProgram& operator=(const ChildProgram&) = delete;

    // Runs `path` with `argv` (the program's name first) in this environment, without
    // WAYLAND_DISPLAY unless `withWaylandDisplay`, and with `extraVariable` ("NAME=value", in
    // place of any NAME there) and the descriptor `inherited` where given; false, with a line on
    // stderr, when it cannot start. Does nothing while it runs already.
    bool start(const char* path, const std::vector<std::string>& argv, bool withWaylandDisplay,
               const std::string& extraVariable = "", int inherited = -1);
    bool running() const { return pid_ > 0; }
    // Readable once the running child has ended; -1 when none runs.
    int fd() const { return pidFd_; }
    // Collects the ended child and reports how it ended, unless with status 0 or as asked.
    void reap();
    // Asks the child to go (SIGTERM) and waits for it, killing it if it has not gone within
    // 0.8 s. A killed child whose teardown takes longer still runs() until reap() collects it.
    void end();

  private:
    // Collects the child once it has ended, waiting at most that long; false if it has not.
    bool endsWithin(int milliseconds);
    // The ended child's status, once waitpid() has collected it.
    int waitedStatus() const;
    void collect(int status);

    std::string what_;
    bool endsWithUs_;
    pid_t pid_ = -1;
    int pidFd_ = -1;
    bool asked_ = false;
};
