// The window, timer, device-context, pixel-format and WGL functions of platform/window.h, for
// whichever host made the window.

#include <algorithm>

#include "platform/linux/host/host_window.h"

namespace {

// The context last made current through wglMakeCurrent, for the whole process rather than per
// thread. It does not own the handle; wglDeleteContext does the deleting.
GLContextHandle* currentContext = nullptr;

auto findTimer(WindowHandle& window, UINT_PTR id) {
    return std::find_if(window.timers.begin(), window.timers.end(),
                        [id](const WindowHandle::Timer& t) { return t.id == id; });
}

}  // namespace

BOOL GetClientRect(HWND window, LPRECT rect) {
    return window && rect && window->clientRect(*rect);
}

UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT period, TIMERPROC callback) {
    // Callbacks are refused because due timers are reported by id only, through takeDueTimers.
    if (!window || callback)
        return 0;
    const std::chrono::milliseconds ms{std::clamp(period, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM)};
    const PeriodicTimer ticks(ms, PeriodicTimer::Clock::now());
    if (auto existing = findTimer(*window, id); existing != window->timers.end()) {
        // Setting an id that is already running restarts it with the new period, its first tick
        // one full period from now, so ids stay unique within a window.
        existing->ticks = ticks;
    } else {
        window->timers.push_back({id, ticks});
    }
    return id;
}

BOOL KillTimer(HWND window, UINT_PTR id) {
    if (!window)
        return FALSE;
    const auto timer = findTimer(*window, id);
    if (timer == window->timers.end())
        return FALSE;
    window->timers.erase(timer);
    return TRUE;
}

HDC GetDC(HWND window) {
    // The context is a member of the window, so nothing is allocated, ReleaseDC frees nothing, and
    // the pointer is valid only as long as the window.
    return window ? &window->deviceContext : nullptr;
}

int ReleaseDC(HWND window, HDC dc) {
    return window && dc == &window->deviceContext;
}

int ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* descriptor) {
    if (!dc || !descriptor || descriptor->iPixelType != PFD_TYPE_RGBA ||
        !(descriptor->dwFlags & PFD_SUPPORT_OPENGL))
        return 0;
    return dc->window->choosePixelFormat(requestOf(*descriptor));
}

BOOL SetPixelFormat(HDC dc, int format, const PIXELFORMATDESCRIPTOR*) {
    if (!dc || format < 1)
        return FALSE;
    WindowHandle& window = *dc->window;
    // As on Windows, a window's pixel format is set once.
    if (window.pixelFormat)
        return window.pixelFormat == format;
    if (!window.setPixelFormat(format))
        return FALSE;
    // Recorded only once the host has accepted the format, because wglCreateContext takes a
    // nonzero value as proof that the window is ready.
    window.pixelFormat = format;
    return TRUE;
}

BOOL SwapBuffers(HDC dc) {
    return dc && dc->window->swapBuffers();
}

HGLRC wglCreateContext(HDC dc) {
    if (!dc || !dc->window->pixelFormat)
        return nullptr;
    return dc->window->createContext();
}

BOOL wglMakeCurrent(HDC dc, HGLRC context) {
    // Either argument being null means release; having no current context already counts as
    // success.
    if (!dc || !context) {
        const bool released = !currentContext || currentContext->release();
        if (released)
            currentContext = nullptr;
        return released;
    }
    // On failure currentContext still names the earlier context.
    if (!context->makeCurrent(*dc->window))
        return FALSE;
    currentContext = context;
    return TRUE;
}

BOOL wglDeleteContext(HGLRC context) {
    if (!context)
        return FALSE;
    // The release has to come before the delete, since it is a call on the handle itself.
    if (currentContext == context)
        wglMakeCurrent(nullptr, nullptr);
    delete context;
    return TRUE;
}

std::vector<UINT_PTR> takeDueTimers(WindowHandle& window, PeriodicTimer::Clock::time_point now) {
    std::vector<UINT_PTR> due;
    for (WindowHandle::Timer& timer : window.timers) {
        // takeTick moves the timer on as it reports, so a second call with the same `now` returns
        // no ids.
        if (timer.ticks.takeTick(now))
            due.push_back(timer.id);
    }
    return due;
}

std::optional<PeriodicTimer::Clock::time_point> nextTimerTick(const WindowHandle& window) {
    std::optional<PeriodicTimer::Clock::time_point> next;
    for (const WindowHandle::Timer& timer : window.timers) {
        if (!next || timer.ticks.nextTick() < *next)
            next = timer.ticks.nextTick();
    }
    return next;
}
