#pragma once

// Which host runs the saver: Wayland's for a full-screen saver or a window of its own on a
// Wayland session, or when asked for; X11's for everything else, XScreenSaver's modes among
// them, which draw on X windows.

#include "platform/linux/command_line/command_line.h"

// `waylandDisplay` is $WAYLAND_DISPLAY, or null when it is unset.
bool runsOnWayland(const Invocation& invocation, const char* waylandDisplay);

// Runs the saver on its host; returns the exit status.
int runSaverOnItsHost(const Invocation& invocation);
