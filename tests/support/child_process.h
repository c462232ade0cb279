#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// A program run by a test, with its output kept in files. It is killed, if still running, when
// the object goes.
class ChildProcess {
  public:
    using Environment = std::vector<std::pair<std::string, std::string>>;

    // Starts `argv` with this process's environment plus `environment` (an empty value unsets
    // the variable). `inheritedFd`, when not -1, stays open in the child.
    explicit ChildProcess(const std::vector<std::string>& argv, const Environment& environment = {},
                          int inheritedFd = -1);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool running();
    pid_t pid() const { return pid_; }
    void signal(int signalNumber);
    // The exit status once it has ended within `timeout`; -N when signal N ended it.
    std::optional<int> waitForExit(std::chrono::milliseconds timeout);
    // Its resident memory now, in KiB; 0 once it has ended.
    long residentKiB() const;
    // The most resident memory it ever had, in KiB, once it has ended.
    std::optional<long> peakResidentKiB() const { return peakResidentKiB_; }

    std::string output() const;
    std::string errorOutput() const;

  private:
    pid_t pid_ = -1;
    std::optional<int> status_;
    std::optional<long> peakResidentKiB_;
    std::string outputFile_;
    std::string errorFile_;
};

// Runs a command to its end (at most ten seconds) and returns its exit status.
int runCommand(const std::vector<std::string>& argv,
               const ChildProcess::Environment& environment = {});
