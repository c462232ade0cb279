/*
 * Turns SIGTERM and SIGINT into bytes on two pipes, one drained by the event loop through
 * takeArrived, the other read by the watchdog thread. The state is file-wide because a signal
 * handler is given no object, so one StopSignals at a time can use it. Before handOverToLoop a
 * signal exits at once; afterwards the first one starts the watchdog's countdown, which the
 * destructor's runEnded byte calls off.
 */
#include "platform/linux/process/stop_signals.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <optional>

#include "platform/linux/process/exit_guard.h"

namespace {

constexpr int stopSignals[] = {SIGTERM, SIGINT};
// What the handler writes for the loop, and what it and the destructor write for the watchdog.
int loopPipe[2] = {-1, -1};
int watchdogPipe[2] = {-1, -1};
constexpr char stopArrived = 1;
constexpr char runEnded = 2;
struct sigaction previousActions[std::size(stopSignals)];
volatile sig_atomic_t loopRuns = 0;

void onStopSignal(int) {
    if (!loopRuns)
        _exit(0);
    // The writes may change errno, which the interrupted code could be about to read.
    const int savedErrno = errno;
    [[maybe_unused]] ssize_t written = write(loopPipe[1], &stopArrived, 1);
    written = write(watchdogPipe[1], &stopArrived, 1);
    errno = savedErrno;
}

// Neither end ever blocks: a handler must not wait on a full pipe.
void openPipe(int (&ends)[2]) {
    if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
        std::perror("glowmites: pipe");
        std::exit(1);
    }
}

void closePipe(int (&ends)[2]) {
    close(ends[0]);
    close(ends[1]);
    ends[0] = ends[1] = -1;
}

// The next byte from the handler or the destructor; nothing once `deadline`, if any, passes.
std::optional<char> nextByte(std::optional<std::chrono::steady_clock::time_point> deadline) {
    while (true) {
        int timeout = -1;
        if (deadline) {
            // Rounded up, so that 0.3 ms left waits 1 ms instead of spinning on polls of 0; a
            // deadline already passed gives 0.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(
                *deadline - std::chrono::steady_clock::now());
            timeout = static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
        }
        pollfd wait = {watchdogPipe[0], POLLIN, 0};
        if (poll(&wait, 1, timeout) == 0)
            return std::nullopt;
        char byte = 0;
        if (read(watchdogPipe[0], &byte, 1) == 1)
            return byte;
    }
}

void watch() {
    // The stop signals are for the other threads to take: this one only waits.
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);
    if (nextByte(std::nullopt) == runEnded)
        return;
    const auto deadline = std::chrono::steady_clock::now() + forcedExitAfter;
    // The deadline is fixed at the first stop signal: further ones wake this loop but do not
    // extend it.
    while (const std::optional<char> byte = nextByte(deadline)) {
        if (*byte == runEnded)
            return;
    }
    exitWhenUnguarded(0);
}

}  // namespace

StopSignals::StopSignals(StuckLoop stuck) {
    // The pipes come before the thread and the handlers, which use them.
    openPipe(loopPipe);
    openPipe(watchdogPipe);
    if (stuck == StuckLoop::Exits)
        watchdog_ = std::thread(watch);
    struct sigaction action = {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(stopSignals); ++i)
        sigaction(stopSignals[i], &action, &previousActions[i]);
}

StopSignals::~StopSignals() {
    // Restored before the pipes close: a later signal would otherwise write to a closed or reused
    // descriptor.
    for (std::size_t i = 0; i < std::size(stopSignals); ++i)
        sigaction(stopSignals[i], &previousActions[i], nullptr);
    loopRuns = 0;
    // Without a stop signal the watchdog polls with no timeout, so join would hang but for this
    // byte.
    [[maybe_unused]] const ssize_t written = write(watchdogPipe[1], &runEnded, 1);
    if (watchdog_.joinable())
        watchdog_.join();
    closePipe(loopPipe);
    closePipe(watchdogPipe);
}

void StopSignals::handOverToLoop() {
    loopRuns = 1;
}

int StopSignals::fd() const {
    return loopPipe[0];
}

bool StopSignals::takeArrived() {
    char bytes[16];
    bool arrived = false;
    // Empties the pipe, so several signals count as one and fd() stops being readable.
    while (read(loopPipe[0], bytes, sizeof bytes) > 0)
        arrived = true;
    return arrived;
}
