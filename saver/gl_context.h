#pragma once

// The saver's OpenGL context on a window of its own: the full-screen saver, a preview and the
// settings dialog's preview pane draw alike.

#include "platform/window.h"

struct WindowGL {
    HDC dc = nullptr;
    HGLRC context = nullptr;
};

// Gives `window` the saver's pixel format (RGBA, double buffered) and a context, current from
// here on. Where the window cannot draw, the context is null and drawing has no effect.
WindowGL createWindowGL(HWND window);
// Releases the context and the window's device context.
void releaseWindowGL(HWND window, const WindowGL& gl);
