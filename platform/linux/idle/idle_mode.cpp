#include "platform/linux/idle/idle_mode.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/linux/idle/child_program.h"
#include "platform/linux/idle/glib_context.h"
#include "platform/linux/idle/idle_source.h"
#include "platform/linux/idle/logind.h"
#include "platform/linux/idle/saver_shown.h"
#include "platform/linux/process/stop_signals.h"
#include "util/printable_text.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// While logind holds idleness off, how soon an idle spell asks again for its saver.
milliseconds askAgainWhileHeldOff(int timeoutSeconds) {
    return std::min<milliseconds>(std::chrono::seconds(timeoutSeconds), std::chrono::seconds(10));
}

int millisecondsUntil(Clock::time_point when) {
    const auto wait = std::chrono::ceil<milliseconds>(when - Clock::now());
    return static_cast<int>(std::max<milliseconds::rep>(wait.count(), 0));
}

// This program's file, so that the saver shows in process lists under its own name; the
// running image itself once the file has been replaced or removed (by an upgrade, say).
std::string thisProgram() {
    std::error_code error;
    const std::string path = std::filesystem::read_symlink("/proc/self/exe", error).string();
    if (error || path.ends_with(" (deleted)") || access(path.c_str(), X_OK) != 0)
        return "/proc/self/exe";
    return path;
}

// The shorter of two poll timeouts, -1 standing for none.
int shorter(int a, int b) {
    return a < 0 ? b : b < 0 ? a : std::min(a, b);
}

// Whether the program a shell command starts with can be found: a path to an executable file,
// or a name on $PATH. Commands that start otherwise (a variable, a shell word) are left to the
// shell.
bool commandFound(const std::string& command) {
    std::istringstream words(command);
    std::string program;
    words >> program;
    if (program.find_first_of("$`'\"\\=(){}<>|&;") != std::string::npos)
        return true;
    if (program.find('/') != std::string::npos)
        return access(program.c_str(), X_OK) == 0;
    const char* path = std::getenv("PATH");
    std::istringstream folders(path ? path : "/usr/bin:/bin");
    for (std::string folder; std::getline(folders, folder, ':');)
        if (access(((folder.empty() ? "." : folder) + "/" + program).c_str(), X_OK) == 0)
            return true;
    return false;
}

// The idle mode's state, and what it does on each event.
class IdleWatch {
  public:
    IdleWatch(const Invocation& invocation, IdleSource& source)
        : invocation_(invocation),
          source_(source),
          saver_("the saver", true),
          locker_("the lock command \"" + printableText(invocation.lockCommand) + "\"", false) {
        if (!invocation_.lockCommand.empty())
            logind_.takeSleepDelay();
    }

    // Runs until a stop signal or the session's end; the exit status.
    int run(StopSignals& stopSignals);

  private:
    void onIdle();
    void onSaverEnded();
    void endSaver();
    void lock();

    const Invocation& invocation_;
    IdleSource& source_;
    SaverShownPipe shown_;  // the running saver's word that it shows; it outlives the saver
    ChildProgram saver_, locker_;
    GlibContext glib_;
    Logind logind_;
    std::optional<Clock::time_point> lockAt_;  // -lock-after's time, while a saver shows
};

void IdleWatch::onIdle() {
    if (saver_.running())
        return;
    if (logind_.holdIdlenessOff()) {
        source_.saverRefused(askAgainWhileHeldOff(invocation_.idleTimeoutSeconds));
        return;
    }
    // The saver full screen on every output or monitor, as /s runs it, with the stored settings.
    // Only a saver on Wayland hears when the compositor has shown its picture.
    const bool asksToBeTold = source_.onWayland() && shown_.open();
    const bool started =
        saver_.start(thisProgram().c_str(), {"glowmites", "/s"}, source_.onWayland(),
                     asksToBeTold ? shown_.environmentEntry() : "", shown_.writingEnd());
    shown_.closeWritingEnd();
    if (!started) {
        shown_.close();
        return;
    }
    source_.saverStarted();
    if (invocation_.lockAfterSeconds)
        lockAt_ = Clock::now() + std::chrono::seconds(invocation_.lockAfterSeconds);
}

void IdleWatch::onSaverEnded() {
    saver_.reap();
    if (!saver_.running()) {
        lockAt_.reset();
        shown_.close();
        source_.saverEnded();
    }
}

void IdleWatch::endSaver() {
    saver_.end();
    lockAt_.reset();
    shown_.close();
    source_.saverEnded();
}

// Runs the lock command, if one was given, and ends the saver so that the locker shows; a
// logind lock request ends the saver even without one, since the system's own locker comes.
void IdleWatch::lock() {
    if (!invocation_.lockCommand.empty() && !locker_.running()) {
        if (commandFound(invocation_.lockCommand))
            locker_.start("/bin/sh", {"sh", "-c", invocation_.lockCommand}, true);
        else
            std::fprintf(stderr, "glowmites: cannot run the lock command \"%s\": no such program\n",
                         printableText(invocation_.lockCommand).c_str());
    }
    endSaver();
}

int IdleWatch::run(StopSignals& stopSignals) {
    enum { stopFd, sourceFd, saverFd, lockerFd, shownFd, glibFds };
    for (;;) {
        std::vector<pollfd> fds = {{stopSignals.fd(), POLLIN, 0},
                                   {source_.fd(), POLLIN, 0},
                                   {saver_.fd(), POLLIN, 0},
                                   {locker_.fd(), POLLIN, 0},
                                   {shown_.fd(), POLLIN, 0}};
        int timeout = source_.millisecondsToNextCheck();
        if (lockAt_)
            timeout = shorter(timeout, millisecondsUntil(*lockAt_));
        glib_.addDescriptors(fds, timeout);
        if (poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR) {
            std::perror("glowmites: poll");
            return 1;
        }
        if (stopSignals.takeArrived())
            return 0;  // the saver is ended as it goes; a locker stays
        if (fds[shownFd].revents) {
            shown_.close();
            source_.saverShown();
        }
        if (fds[saverFd].revents)
            onSaverEnded();
        if (fds[lockerFd].revents)
            locker_.reap();
        glib_.dispatch(fds, glibFds);
        const LogindEvents logind = logind_.takeEvents();
        if (logind.preparingForSleep) {
            lock();
            // The locker has started: the system may sleep now.
            logind_.releaseSleepDelay();
        }
        if (logind.wokeUp && !invocation_.lockCommand.empty())
            logind_.takeSleepDelay();
        if (logind.lockRequested || (lockAt_ && Clock::now() >= *lockAt_))
            lock();
        // Every round: a source may have heard through GLib, or be due.
        const IdleEvents events = source_.dispatch(fds[sourceFd].revents != 0);
        if (events.sessionGone)
            return 0;
        if (events.resumed && saver_.running())
            endSaver();
        if (events.becameIdle)
            onIdle();
    }
}

}  // namespace

int runIdleMode(const Invocation& invocation) {
    // Its saver is ended on the way out, which a forced exit would skip.
    StopSignals stopSignals(StuckLoop::IsWaitedFor);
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
    IdleWatch watch(invocation, *source);
    stopSignals.handOverToLoop();
    return watch.run(stopSignals);
}
