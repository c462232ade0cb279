#pragma once

// A private X server and the running of helper programs (xdotool, the settings program) for the
// tests of the settings dialog.

#include <sys/types.h>
#include <string>
#include <vector>

// Xvfb on a display number it picks itself (-displayfd); DISPLAY names it while it runs. It is
// stopped with the test process, even when that process dies.
class PrivateXServer {
  public:
    PrivateXServer();
    ~PrivateXServer();
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

    const std::string& display() const { return display_; }

  private:
    pid_t pid_ = -1;
    std::string display_;
    std::string previous_;
    bool hadPrevious_ = false;
};

// The server every test of this process shares, started on first use.
const PrivateXServer& sharedXServer();

// A program started in the background with this process's environment; killed if the test
// leaves it running.
class ChildProgram {
  public:
    explicit ChildProgram(const std::vector<std::string>& args, bool captureOutput = false);
    ~ChildProgram();
    ChildProgram(const ChildProgram&) = delete;
    ChildProgram& operator=(const ChildProgram&) = delete;

    // Waits for the program's end: its exit status, or -1 when it was killed, by a signal or
    // because it did not end within the timeout.
    int wait(double timeoutSeconds);
    // What it wrote to its standard output, when captured; complete once wait() returned.
    const std::string& output() const { return output_; }

  private:
    pid_t pid_ = -1;
    int outputFd_ = -1;
    std::string output_;
};

struct ProgramResult {
    int status = -1;
    std::string output;
};

// Runs a program to its end (at most `timeoutSeconds`), capturing its standard output.
ProgramResult runProgram(const std::vector<std::string>& args, double timeoutSeconds = 30);

// Whether this build's registry keeps a saved value: saves and loads a probe, then removes
// `registryFile` and brings the World and fps back to their start-up state. Until the registry
// file is in, the tests of what the dialog stores skip.
bool registryKeepsValues(const std::string& registryFile);
