/*
 * Chooses between the Wayland and X11 hosts and hands the whole invocation to the chosen one,
 * whose exit status it returns. The choice itself reads no environment, since its caller passes
 * the variable in.
 */
#include "platform/linux/host/host_choice.h"

#include <cstdlib>

#include "platform/linux/wayland/wayland_host.h"
#include "platform/linux/x11/saver_host.h"

bool runsOnWayland(const Invocation& invocation, const char* waylandDisplay) {
    // An explicit request outranks -display and an unset or empty WAYLAND_DISPLAY.
    if (invocation.wayland)
        return true;
    // -display names an X display: the user asks for X11.
    const bool onWaylandSession = waylandDisplay && *waylandDisplay && invocation.display.empty();
    return onWaylandSession &&
           (invocation.mode == RunMode::FullScreen || invocation.mode == RunMode::OwnWindow);
}

int runSaverOnItsHost(const Invocation& invocation) {
    if (runsOnWayland(invocation, std::getenv("WAYLAND_DISPLAY")))
        return runWaylandSaver(invocation);
    return runSaver(invocation);
}
