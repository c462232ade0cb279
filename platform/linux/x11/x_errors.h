#pragma once

// X errors never end the saver. Each kind is reported once on stderr, except errors about a
// window or drawable that does not exist: those are held back until the host knows whether its
// window has vanished (then they were expected) or not (then they are reported).

#include <X11/Xlib.h>

#include <optional>

namespace xerrors {

// Installs the handlers for `display`, whose GLX error codes are then recognised too.
void install(Display* display);

bool haveHeldErrors();
// The window is still there: the held errors were real.
void reportHeldErrors();
// From now on, errors about missing windows are the expected trail of a vanished window.
void expectMissingWindows();

// The attributes of `window`, or nothing when it does not exist; asking about a missing window
// reports nothing.
std::optional<XWindowAttributes> windowAttributes(Display* display, Window window);

}  // namespace xerrors
