// Client rectangle, timers and device contexts of the saver window, on X11.

#include "platform/linux/x11/x11_window.h"

#include <algorithm>

namespace {

auto findTimer(WindowHandle& window, UINT_PTR id) {
    return std::find_if(window.timers.begin(), window.timers.end(),
                        [id](const WindowHandle::Timer& t) { return t.id == id; });
}

}  // namespace

BOOL GetClientRect(HWND window, LPRECT rect) {
    XWindowAttributes attributes;
    if (!window || !XGetWindowAttributes(window->display, window->window, &attributes))
        return FALSE;
    *rect = {0, 0, attributes.width, attributes.height};
    return TRUE;
}

UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT period, TIMERPROC callback) {
    if (!window || callback)
        return 0;
    const std::chrono::milliseconds ms{std::clamp(period, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM)};
    const PeriodicTimer ticks(ms, PeriodicTimer::Clock::now());
    if (auto existing = findTimer(*window, id); existing != window->timers.end()) {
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
    return window ? &window->deviceContext : nullptr;
}

int ReleaseDC(HWND window, HDC dc) {
    return window && dc == &window->deviceContext;
}

std::vector<UINT_PTR> takeDueTimers(WindowHandle& window, PeriodicTimer::Clock::time_point now) {
    std::vector<UINT_PTR> due;
    for (WindowHandle::Timer& timer : window.timers) {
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
