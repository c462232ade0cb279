#pragma once

// What the Win32 handles of the saver window stand for on X11.

#include <GL/glx.h>
#include <X11/Xlib.h>

#include <optional>
#include <vector>

#include "platform/linux/process/periodic_timer.h"
#include "platform/window.h"

// A window's device context is the window itself, as with a class DC on Windows.
struct DeviceContextHandle {
    WindowHandle* window;
};

struct WindowHandle {
    WindowHandle(Display* d, Window w) : display(d), window(w) {}
    WindowHandle(const WindowHandle&) = delete;
    WindowHandle& operator=(const WindowHandle&) = delete;

    struct Timer {
        UINT_PTR id;
        PeriodicTimer ticks;
    };

    Display* display;
    Window window;
    DeviceContextHandle deviceContext{this};
    // Set once by SetPixelFormat: the pixel format belongs to the window, not to a DC.
    int pixelFormat = 0;
    GLXFBConfig pixelFormatConfig = nullptr;
    std::vector<Timer> timers;
};

struct GLContextHandle {
    Display* display;
    GLXContext context;
};

// The ids of the window's timers that are due at `now`, each taken once (see PeriodicTimer).
std::vector<UINT_PTR> takeDueTimers(WindowHandle& window, PeriodicTimer::Clock::time_point now);
// The earliest next tick of the window's timers; nothing when none runs.
std::optional<PeriodicTimer::Clock::time_point> nextTimerTick(const WindowHandle& window);
