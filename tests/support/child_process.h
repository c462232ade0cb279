#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// How a test runs a program: where its output goes and how it is stopped.
struct ChildProcessOptions {
    // The output goes to `outputFolder`/`label`.out and .err, kept after the test; without a
    // folder, to temporary files removed with the ChildProcess.
    std::string outputFolder;
    std::string label;  // also names the program in messages; its file name when empty
    // A file descriptor, when not -1, that stays open in the child.
    int inheritedFd = -1;
    // A process group of its own, killed whole when the ChildProcess goes: for programs such as
    // Wine's, which start others.
    bool ownProcessGroup = false;
    // Its stdout and stderr are pipes whose readers have gone (as after `| head` ended), so that
    // what it writes there cannot be read; output() and errorOutput() stay empty.
    bool readersGone = false;
    // Carriage returns dropped from what it writes, so that Windows line ends read as plain
    // ones.
    bool windowsLineEnds = false;
};

// A program run by a test, its output kept in files and its standard input a pipe the test can
// write lines to. It is killed, if still running, when the object goes or the test process
// dies.
class ChildProcess {
  public:
    using Environment = std::vector<std::pair<std::string, std::string>>;

    // Starts `argv` with this process's environment plus `environment` (an empty value unsets
    // the variable).
    explicit ChildProcess(const std::vector<std::string>& argv, const Environment& environment = {},
                          const ChildProcessOptions& options = {});
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool running();
    pid_t pid() const { return pid_; }
    // The first of the processes it has started that still run, or 0 when there is none.
    pid_t firstChild() const;
    const std::string& label() const { return label_; }
    void signal(int signalNumber);
    // The exit status once it has ended within `timeout`; -N when signal N ended it.
    std::optional<int> waitForExit(std::chrono::milliseconds timeout);
    // Its resident memory now, in KiB; 0 once it has ended.
    long residentKiB() const;
    // The most resident memory it ever had, in KiB, once it has ended.
    std::optional<long> peakResidentKiB() const { return peakResidentKiB_; }

    void writeLine(const std::string& line);
    std::string output() const;
    std::string errorOutput() const;
    // The first output line starting with `prefix`, waiting up to `timeout` for it.
    std::optional<std::string> waitForLine(const std::string& prefix,
                                           std::chrono::milliseconds timeout);

  private:
    std::string read(const std::string& path) const;

    std::string label_;
    bool ownProcessGroup_;
    bool windowsLineEnds_;
    bool keepOutput_;
    std::string outputFile_;
    std::string errorFile_;
    int inputFd_ = -1;
    pid_t pid_ = -1;
    std::optional<int> status_;
    std::optional<long> peakResidentKiB_;
};

// Runs a command to its end (at most thirty seconds) and returns its exit status.
int runCommand(const std::vector<std::string>& argv,
               const ChildProcess::Environment& environment = {});

// Whether process `pid` has ended: gone, or a zombie (it runs none of its code any more, and its
// windows went with its connections) that its parent, or whoever adopted it, has yet to collect.
bool processEnded(pid_t pid);
