#pragma once

// What a window manager reads from a top-level window: its title and icon name, in Latin-1
// for ICCCM window managers and in UTF-8 for EWMH ones, its class, the program and machine it
// belongs to, and that it takes keyboard input.

#include <X11/Xlib.h>

// `title` and `className` are ASCII; `instanceName` is the program's name.
void setWindowManagerProperties(Display* display, Window window, const char* title,
                                const char* instanceName, const char* className);
