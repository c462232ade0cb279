#pragma once

// The saver's connection to its Wayland compositor, and libwayland's own messages made the
// saver's: escaped and cut as any outside text is, one "glowmites: ..." line each.

#include <wayland-client.h>

#include <string>

// The compositor the saver connects to, as WAYLAND_DISPLAY names it, fit for a message.
std::string compositorName();

// Connects to the compositor, and sends whatever libwayland says from then on to stderr as the
// saver's. Null, having said in one line why, when it cannot: the cause libwayland gives (an
// unset XDG_RUNTIME_DIR, a name too long for a socket), else the system's.
wl_display* connectToCompositor();
