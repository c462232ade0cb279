#pragma once

// The saver run of our screen-saver library on Wayland: a layer-shell surface on every output
// (or, where the compositor has no layer shell, a full-screen xdg-shell window on each), or a
// window of its own; it feeds their messages to ScreenSaverProc and decides when the saver
// ends.

#include "platform/linux/command_line/command_line.h"

// Runs the saver as `invocation` asks (FullScreen or OwnWindow) until it ends; returns the
// exit status: 0 when it ran, 1 when it could not start or lost the compositor.
int runWaylandSaver(const Invocation& invocation);
