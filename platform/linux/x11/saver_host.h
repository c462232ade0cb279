#pragma once

// The saver run of our screen-saver library on X11: it makes or finds the window to draw in,
// feeds its messages to ScreenSaverProc and decides when the saver ends.

#include "platform/linux/command_line/command_line.h"

// Runs the saver as `invocation` asks (full screen, preview, a host's window or a window of its
// own) until it ends; returns the exit status: 0 when it ran, 1 when it could not start.
int runSaver(const Invocation& invocation);
