#pragma once

// X errors never end the saver. Each kind is reported once on stderr, except errors about a
// window or drawable that does not exist: those are held back until the host knows whether its
// window has vanished (then they were expected) or not (then they are reported).

#include <X11/Xlib.h>

namespace xerrors {

// Installs the handlers for `display`, whose GLX error codes are then recognised too.
void install(Display* display);

bool haveHeldErrors();
// The window is still there: the held errors were real.
void reportHeldErrors();
// From now on, errors about missing windows are the expected trail of a vanished window.
void expectMissingWindows();

// Whether `window` exists; asking about a missing one reports nothing.
bool windowExists(Display* display, Window window);

}  // namespace xerrors
