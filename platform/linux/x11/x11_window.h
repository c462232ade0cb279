#pragma once

// The saver window on X11: an X window, drawn on through GLX.

#include <GL/glx.h>
#include <X11/Xlib.h>

#include "platform/linux/host/host_window.h"

struct X11Window final : WindowHandle {
    X11Window(Display* d, Window w) : display(d), window(w) {}

    bool clientRect(RECT& rect) override;
    int choosePixelFormat(const PixelFormatRequest& request) override;
    bool setPixelFormat(int format) override;
    GLContextHandle* createContext() override;
    bool swapBuffers() override;

    Display* display;
    Window window;
    GLXFBConfig pixelFormatConfig = nullptr;
};
