#pragma once

// Where the idle mode learns that the session has been idle long enough, and that the user is
// back: one per desktop (the Wayland compositor's idle protocols, the X server's screen-saver
// extension). The idle mode waits on fd() and, once it is readable or the wait of
// millisecondsToNextCheck() is over, asks dispatch() what happened.
#include <chrono>
#include <memory>
#include <string>

struct IdleEvents {
    bool becameIdle = false;   // idle for the whole timeout: time for a saver
    bool resumed = false;      // the user is back
    bool sessionGone = false;  // the compositor or X server went away
};

class IdleSource {
  public:
    virtual ~IdleSource() = default;

    // Readable when the source has something to dispatch.
    virtual int fd() const = 0;
    // How long to wait at most before dispatch() is due even without input on fd(); -1 for as
    // long as it takes.
    virtual int millisecondsToNextCheck() const { return -1; }
    // `readable`: fd() is.
    virtual IdleEvents dispatch(bool readable) = 0;
    // A saver started for the idle spell this source reported; the compositor has shown it.
    virtual void saverStarted() {}
    virtual void saverShown() {}
    // The saver has ended; the next saver waits for a new idle spell.
    virtual void saverEnded() {}
    // The idle spell got no saver, since something held idleness off: say it is idle again
    // after `wait` if the spell lasts that long.
    virtual void saverRefused(std::chrono::milliseconds wait) = 0;
    // What the source is, for messages: "ext_idle_notifier_v1", ...
    virtual std::string name() const = 0;
    // Whether the saver should draw on the Wayland compositor rather than on the X server.
    virtual bool onWayland() const = 0;
};

// The first source the session offers, watching for `timeoutSeconds` of idleness. Without
// one, nothing, and `why` says what was looked for, or why the idle mode must not watch; `why`
// is empty when the session went away while the source was set up.
std::unique_ptr<IdleSource> openIdleSource(int timeoutSeconds, bool waylandSession,
                                           std::string& why);
