#pragma once

// A program run by a test: its standard output and error go to files that can be read while it
// runs, and its standard input is a pipe the test can write lines to.

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

class ChildProcess {
  public:
    // Starts `argv` with `environment` added to this process's own; output files go in
    // `outputFolder`, named after `label`.
    ChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                 const std::string& outputFolder, const std::string& label);
    ~ChildProcess();  // kills the program if it still runs
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // The exit status once the program has ended within `timeout`; -1 for a signal.
    std::optional<int> waitForExit(std::chrono::milliseconds timeout);
    bool isRunning();
    // Kills the program and everything it started in its process group.
    void kill();
    // Kills the program alone, as if it had crashed.
    void killProgramOnly();

    void writeLine(const std::string& line);
    // What the program wrote so far, with "\r\n" read as "\n".
    std::string output() const;
    std::string errors() const;
    // The first output line starting with `prefix`, waiting up to `timeout` for it.
    std::optional<std::string> waitForLine(const std::string& prefix,
                                           std::chrono::milliseconds timeout);
    const std::string& label() const { return label_; }

  private:
    std::string label_;
    std::string outputPath_;
    std::string errorPath_;
    pid_t pid_ = -1;
    int stdinFd_ = -1;
    std::optional<int> status_;
};

// Runs a program to its end (at most `timeout`) and returns its exit status, or nullopt when it
// had to be killed.
std::optional<int> runToEnd(const std::vector<std::string>& argv,
                            const std::vector<std::string>& environment,
                            const std::string& outputFolder, const std::string& label,
                            std::chrono::milliseconds timeout);
