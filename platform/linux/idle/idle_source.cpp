#include "platform/linux/idle/idle_source.h"

#include "platform/linux/idle/gnome_idle_source.h"
#include "platform/linux/idle/wayland_idle_source.h"
#include "platform/linux/idle/x11_idle_source.h"

// The compositor's own protocols first, then GNOME's idle monitor, then, off Wayland, the X
// server's extension. On a Wayland session the X server, if any, is Xwayland, which sees only
// its own clients' input: idleness is the compositor's to tell.
std::unique_ptr<IdleSource> openIdleSource(int timeoutSeconds, bool waylandSession,
                                           std::string& why) {
    std::string waylandWhy;
    if (waylandSession) {
        if (auto source = openWaylandIdleSource(timeoutSeconds, waylandWhy))
            return source;
        if (waylandWhy.empty()) {
            why.clear();  // the session went
            return nullptr;
        }
    }
    std::string gnomeWhy;
    if (auto source = openGnomeIdleSource(timeoutSeconds, waylandSession, gnomeWhy))
        return source;
    if (waylandSession) {
        why = waylandWhy + ", and " + gnomeWhy;
        return nullptr;
    }
    return openX11IdleSource(timeoutSeconds, why);
}
