#include "platform/linux/idle/idle_source.h"

#include "platform/linux/idle/wayland_idle_source.h"
#include "platform/linux/idle/x11_idle_source.h"

std::unique_ptr<IdleSource> openIdleSource(int timeoutSeconds, bool waylandSession,
                                           std::string& why) {
    // On a Wayland session the X server, if any, is Xwayland, which sees only its own clients'
    // input: idleness is the compositor's to tell.
    if (waylandSession)
        return openWaylandIdleSource(timeoutSeconds, why);
    return openX11IdleSource(timeoutSeconds, why);
}
