/*
 * Turns stop signals into either an immediate exit or a byte in a pipe, depending on whether the
 * event loop has taken over. The pipe, the flag and the saved handlers are shared by the whole
 * process, because a signal handler receives no object; so only one StopSignals may exist at a
 * time. The loop calls handOverToLoop, waits on fd() and then empties the pipe with takeArrived.
 */
#include "platform/linux/process/stop_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iterator>

namespace {

constexpr int stopSignals[] = {SIGTERM, SIGINT};
int pipeEnds[2] = {-1, -1};
struct sigaction previousActions[std::size(stopSignals)];
volatile sig_atomic_t loopRuns = 0;

void onStopSignal(int) {
    if (!loopRuns)
        _exit(0);
    // The interrupted code may be about to read errno, which write can change.
    const int savedErrno = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = write(pipeEnds[1], &byte, 1);
    errno = savedErrno;
}

}  // namespace

StopSignals::StopSignals() {
    // Non-blocking at both ends: the handler cannot hang on a full pipe, and takeArrived's read
    // loop stops once the pipe is empty. The pipe must exist before the handlers are installed.
    if (pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0) {
        std::perror("glowmites: pipe");
        std::exit(1);
    }
    struct sigaction action = {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(stopSignals); ++i)
        sigaction(stopSignals[i], &action, &previousActions[i]);
}

StopSignals::~StopSignals() {
    // The old handlers go back before the pipe closes, so onStopSignal cannot write to a closed
    // descriptor.
    for (std::size_t i = 0; i < std::size(stopSignals); ++i)
        sigaction(stopSignals[i], &previousActions[i], nullptr);
    loopRuns = 0;
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    pipeEnds[0] = pipeEnds[1] = -1;
}

void StopSignals::handOverToLoop() {
    loopRuns = 1;
}

int StopSignals::fd() const {
    return pipeEnds[0];
}

bool StopSignals::takeArrived() {
    char bytes[16];
    bool arrived = false;
    while (read(pipeEnds[0], bytes, sizeof bytes) > 0)
        arrived = true;
    return arrived;
}
