#include "platform/linux/idle/idle_mode.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/linux/idle/idle_source.h"
#include "platform/linux/idle/logind_inhibitors.h"
#include "platform/linux/idle/saver_child.h"
#include "platform/linux/process/stop_signals.h"

namespace {

// While logind holds idleness off, how soon an idle spell asks again for its saver.
std::chrono::milliseconds askAgainWhileHeldOff(int timeoutSeconds) {
    return std::min<std::chrono::milliseconds>(std::chrono::seconds(timeoutSeconds),
                                               std::chrono::seconds(10));
}

}  // namespace

int runIdleMode(const Invocation& invocation) {
    StopSignals stopSignals;
    const char* waylandDisplay = std::getenv("WAYLAND_DISPLAY");
    const bool waylandSession = waylandDisplay && *waylandDisplay && invocation.display.empty();
    std::string why;
    const auto source = openIdleSource(invocation.idleTimeoutSeconds, waylandSession, why);
    if (!source && why.empty())
        return 0;  // the session has gone already
    if (!source) {
        std::fprintf(stderr, "glowmites: cannot watch for idleness: %s\n", why.c_str());
        return 1;
    }
    // The saver full screen on every output or monitor, with the stored settings.
    const std::vector<std::string> saverArguments = {"/s"};
    SaverChild saver;
    LogindInhibitors logind;
    stopSignals.handOverToLoop();
    for (;;) {
        pollfd fds[3] = {
            {stopSignals.fd(), POLLIN, 0}, {source->fd(), POLLIN, 0}, {saver.fd(), POLLIN, 0}};
        const nfds_t count = saver.running() ? 3 : 2;
        // While a saver runs, the source need not check idleness: the saver ends on input.
        const int timeout = saver.running() ? -1 : source->millisecondsToNextCheck();
        if (poll(fds, count, timeout) < 0 && errno != EINTR) {
            std::perror("glowmites: poll");
            return 1;
        }
        if (stopSignals.takeArrived())
            return 0;  // the saver is ended as it goes
        if (count == 3 && fds[2].revents) {
            saver.reap();
            source->saverEnded();
        }
        if (fds[1].revents || timeout >= 0) {
            const IdleEvents events = source->dispatch(fds[1].revents != 0);
            if (events.sessionGone)
                return 0;
            if (events.resumed)
                saver.end();
            if (events.becameIdle && !saver.running()) {
                if (logind.holdIdlenessOff())
                    source->saverRefused(askAgainWhileHeldOff(invocation.idleTimeoutSeconds));
                else
                    saver.start(saverArguments, source->onWayland());
            }
        }
    }
}
