#pragma once

// What the Win32 handles of the saver window stand for on Linux. The program picks its host (X11
// or Wayland) at run time, so the window functions of platform/window.h cannot be bound to one
// host when the program is linked: each host derives its window and its rendering context from
// these classes, and the functions reach the host through them. Timers and device contexts are
// the same for every host and live here.

#include <optional>
#include <vector>

#include "platform/linux/host/pixel_format_request.h"
#include "platform/linux/process/periodic_timer.h"
#include "platform/window.h"

// A window's device context is the window itself, as with a class DC on Windows.
struct DeviceContextHandle {
    WindowHandle* window;
};

struct WindowHandle {
    WindowHandle() = default;
    virtual ~WindowHandle() = default;
    WindowHandle(const WindowHandle&) = delete;
    WindowHandle& operator=(const WindowHandle&) = delete;

    // The client area, from (0, 0); false when the window is gone.
    virtual bool clientRect(RECT& rect) = 0;
    // The host's pixel format closest to `request`; 0 when none can draw in the window.
    virtual int choosePixelFormat(const PixelFormatRequest& request) = 0;
    // Takes pixel format `format` for the window; called once, with a format of the host's.
    virtual bool setPixelFormat(int format) = 0;
    virtual GLContextHandle* createContext() = 0;
    virtual bool swapBuffers() = 0;

    struct Timer {
        UINT_PTR id;
        PeriodicTimer ticks;
    };

    DeviceContextHandle deviceContext{this};
    // Set once by SetPixelFormat: the pixel format belongs to the window, not to a DC.
    int pixelFormat = 0;
    std::vector<Timer> timers;
};

// A rendering context, destroyed with its handle.
struct GLContextHandle {
    GLContextHandle() = default;
    virtual ~GLContextHandle() = default;
    GLContextHandle(const GLContextHandle&) = delete;
    GLContextHandle& operator=(const GLContextHandle&) = delete;

    // Makes the context current on `window`, a window of the host that made the context.
    virtual bool makeCurrent(WindowHandle& window) = 0;
    // Leaves the thread with no current context.
    virtual bool release() = 0;
};

// The ids of the window's timers that are due at `now`, each taken once (see PeriodicTimer).
std::vector<UINT_PTR> takeDueTimers(WindowHandle& window, PeriodicTimer::Clock::time_point now);
// The earliest next tick of the window's timers; nothing when none runs.
std::optional<PeriodicTimer::Clock::time_point> nextTimerTick(const WindowHandle& window);
