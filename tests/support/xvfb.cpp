/*
 * Starts Xvfb as a child process and learns its display number through a pipe, which also tells
 * the constructor that the server is ready. The destructor and kill() differ in the signal they
 * send.
 */
#include "support/xvfb.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace {

// Limits each wait for a byte, not the whole start.
constexpr int startTimeoutMs = 20000;

}  // namespace

XvfbServer::XvfbServer(const std::string& screen, const std::vector<std::string>& extraArguments) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    // -displayfd: Xvfb picks a free display itself and writes its number once it is ready.
    std::vector<std::string> argv = {"Xvfb",      "-displayfd", std::to_string(ends[1]),
                                     "-screen",   "0",          screen,
                                     "-nolisten", "tcp",        "-noreset"};
    argv.insert(argv.end(), extraArguments.begin(), extraArguments.end());
    ChildProcessOptions options;
    options.inheritedFd = ends[1];
    server_ = std::make_unique<ChildProcess>(argv, ChildProcess::Environment{}, options);
    // With this copy of the write end closed, an Xvfb that exits early gives end of file instead
    // of a full timeout.
    close(ends[1]);

    std::string number;
    pollfd ready = {ends[0], POLLIN, 0};
    char c = 0;
    while (poll(&ready, 1, startTimeoutMs) > 0 && read(ends[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(ends[0]);
    if (c != '\n' || number.empty()) {
        // The log has to be taken before reset() destroys the process object holding it.
        const std::string log = server_->errorOutput();
        server_.reset();
        throw std::runtime_error("Xvfb did not start: " + log);
    }
    display_ = ":" + number;
}

XvfbServer::~XvfbServer() {
    server_->signal(SIGTERM);
    server_->waitForExit(std::chrono::seconds(5));
}

void XvfbServer::kill() {
    server_->signal(SIGKILL);
    server_->waitForExit(std::chrono::seconds(5));
}
