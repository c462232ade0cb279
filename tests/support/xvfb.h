#pragma once

#include <memory>
#include <string>
#include <vector>

#include "support/child_process.h"

// A private X server (Xvfb) on a display nobody else uses, for tests of real windows. It is
// stopped when the object goes.
class XvfbServer {
  public:
    // Starts Xvfb with one screen of `screen` (WIDTHxHEIGHTxDEPTH) and `extraArguments`;
    // returns once the server takes clients. Throws when it cannot start.
    explicit XvfbServer(const std::string& screen = "640x480x24",
                        const std::vector<std::string>& extraArguments = {});
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    // The display name, ":N".
    const std::string& display() const { return display_; }
    // DISPLAY for child processes.
    ChildProcess::Environment environment() const { return {{"DISPLAY", display_}}; }

    // Ends the server at once, as a crash would: its clients lose their connection.
    void kill();
    // Sends the server `signalNumber`: after SIGSTOP its clients wait unanswered until SIGCONT.
    void signal(int signalNumber) { server_->signal(signalNumber); }

  private:
    std::unique_ptr<ChildProcess> server_;
    std::string display_;
};
