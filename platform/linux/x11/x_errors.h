#pragma once

// X errors never end the saver. Each kind is reported once on stderr, except errors about a
// window or drawable that does not exist: those are held back until the host knows whether its
// window has vanished (then they were expected) or not (then they are reported), and errors of
// GLX requests, held until the saver knows whether it has a usable OpenGL context.

#include <X11/Xlib.h>

#include <optional>

namespace xerrors {

// Installs the handlers for `display`, whose GLX error codes are then recognised too.
void install(Display* display);

bool haveHeldErrors();
// The window is still there: the held errors were real.
void reportHeldErrors();
// The saver's OpenGL is set up, and `usable` or not. Without a usable context, the errors of
// GLX requests before and after are the expected trail of that, which the saver has reported
// in one line already; with one, they are handled like any other.
void settleOpenGl(bool usable);
// From now on, errors about missing windows are the expected trail of a vanished window.
void expectMissingWindows();

// The attributes of `window`, or nothing when it does not exist; asking about a missing window
// reports nothing.
std::optional<XWindowAttributes> windowAttributes(Display* display, Window window);

}  // namespace xerrors
