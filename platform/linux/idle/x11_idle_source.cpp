#include "platform/linux/idle/x11_idle_source.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <optional>

#include "util/printable_text.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Whether a window of XScreenSaver's daemon, which carries its version, is on the display.
bool xscreensaverDaemonRuns(Display* display) {
    const Atom version = XInternAtom(display, "_SCREENSAVER_VERSION", True);
    if (version == None)
        return false;
    Window root, parent, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return false;
    bool found = false;
    for (unsigned int i = 0; i < count && !found; ++i) {
        Atom type = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* value = nullptr;
        if (XGetWindowProperty(display, children[i], version, 0, 0, False, XA_STRING, &type,
                               &format, &items, &after, &value) == Success &&
            type == XA_STRING)
            found = true;
        if (value)
            XFree(value);
    }
    if (children)
        XFree(children);
    return found;
}

// The server closed the connection: the socket reads as ended, or fails. Asked before Xlib
// reads, whose answer to a lost connection is to end the program.
bool serverClosed(Display* display) {
    char byte;
    const ssize_t peeked = recv(ConnectionNumber(display), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    return peeked == 0 || (peeked < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
}

// A connection lost inside Xlib, which then ends the program: the session is gone, which ends
// the idle mode as it ends when it sees the connection close (its saver goes with it).
int sessionGone(Display*) {
    _exit(0);
}

class X11IdleSource final : public IdleSource {
  public:
    X11IdleSource(Display* display, int timeoutSeconds)
        : display_(display), timeout_(milliseconds(timeoutSeconds) * 1000) {}
    ~X11IdleSource() override { XCloseDisplay(display_); }

    int fd() const override { return ConnectionNumber(display_); }
    int millisecondsToNextCheck() const override;
    IdleEvents dispatch(bool readable) override;
    void saverStarted() override { saverShows_ = true; }
    void saverEnded() override {
        saverShows_ = false;
        nextCheck_ = Clock::now();
    }
    void saverRefused(milliseconds wait) override {
        usedSpellStart_ = previousSpellStart_;
        nextCheck_ = Clock::now() + wait;
    }
    std::string name() const override { return "MIT-SCREEN-SAVER"; }
    bool onWayland() const override { return false; }

  private:
    bool connectionClosed() const;

    Display* display_;
    milliseconds timeout_;
    Clock::time_point nextCheck_ = Clock::now();
    bool saverShows_ = false;
    // When the idle spell that started the last saver began: one spell, one saver.
    std::optional<Clock::time_point> usedSpellStart_, previousSpellStart_;
};

int X11IdleSource::millisecondsToNextCheck() const {
    // The saver ends on input by itself: nothing to check while it shows.
    if (saverShows_)
        return -1;
    const auto wait = std::chrono::ceil<milliseconds>(nextCheck_ - Clock::now());
    return static_cast<int>(std::max<milliseconds::rep>(wait.count(), 0));
}

bool X11IdleSource::connectionClosed() const {
    return serverClosed(display_);
}

IdleEvents X11IdleSource::dispatch(bool) {
    IdleEvents events;
    if (connectionClosed()) {
        events.sessionGone = true;
        return events;
    }
    while (XPending(display_) > 0) {
        XEvent ignored;
        XNextEvent(display_, &ignored);
    }
    const auto now = Clock::now();
    if (now < nextCheck_)
        return events;
    XScreenSaverInfo info = {};
    if (!XScreenSaverQueryInfo(display_, DefaultRootWindow(display_), &info)) {
        events.sessionGone = true;
        return events;
    }
    const milliseconds idle(info.idle);
    const auto spellStart = now - idle;
    // Input since the last saver's spell starts a new one; the half second absorbs the rounding
    // of the server's count, far below the shortest timeout.
    const bool newSpell = !usedSpellStart_ || spellStart > *usedSpellStart_ + milliseconds(500);
    if (idle >= timeout_ && newSpell) {
        events.becameIdle = true;
        previousSpellStart_ = usedSpellStart_;
        usedSpellStart_ = spellStart;
        nextCheck_ = now + timeout_;
    } else if (idle >= timeout_) {
        // Still the spell that had its saver: look again once input could have started another
        // that lasted the whole timeout.
        nextCheck_ = now + timeout_;
    } else {
        nextCheck_ = now + (timeout_ - idle);
    }
    return events;
}

}  // namespace

std::unique_ptr<IdleSource> openX11IdleSource(int timeoutSeconds, std::string& why) {
    XSetIOErrorHandler(sessionGone);
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        const char* name = XDisplayName(nullptr);
        why = "cannot open the X display \"" + printableText(name ? name : "") + "\"";
        return nullptr;
    }
    int eventBase = 0, errorBase = 0;
    const bool hasExtension = XScreenSaverQueryExtension(display, &eventBase, &errorBase);
    const bool daemonRuns = hasExtension && xscreensaverDaemonRuns(display);
    if (serverClosed(display)) {
        why.clear();  // the session went while the watch was set up
        return nullptr;
    }
    if (!hasExtension) {
        XCloseDisplay(display);
        why = "the X server has no screen-saver extension (MIT-SCREEN-SAVER) to tell idleness by";
        return nullptr;
    }
    if (daemonRuns) {
        XCloseDisplay(display);
        why =
            "XScreenSaver's daemon already runs on this display; it runs Glowmites itself "
            "(glowmites --add-to-xscreensaver lists it there)";
        return nullptr;
    }
    return std::make_unique<X11IdleSource>(display, timeoutSeconds);
}
