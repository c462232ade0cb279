/*
 * Describes a window to the window manager through X properties: one Xlib call writes the ICCCM
 * set, then single property changes add the UTF-8 titles and the process id.
 */
#include "platform/linux/x11/window_manager_properties.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <cstring>

namespace {

void setUtf8Property(Display* display, Window window, const char* name, const char* text) {
    XChangeProperty(display, window, XInternAtom(display, name, False),
                    XInternAtom(display, "UTF8_STRING", False), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(text),
                    static_cast<int>(std::strlen(text)));
}

}  // namespace

void setWindowManagerProperties(Display* display, Window window, const char* title,
                                const char* instanceName, const char* className) {
    // WM_NAME and WM_ICON_NAME, WM_CLASS, WM_HINTS, and WM_CLIENT_MACHINE with WM_LOCALE_NAME.
    XTextProperty name = {};
    char* names[] = {const_cast<char*>(title)};
    // A zero status means Xlib could not build the property. Both names are then passed as null
    // and left out, while the UTF-8 titles below are still set.
    const bool haveName = XStringListToTextProperty(names, 1, &name) != 0;
    XWMHints hints = {};
    hints.flags = InputHint | StateHint;
    hints.input = True;
    hints.initial_state = NormalState;
    XClassHint classHint = {const_cast<char*>(instanceName), const_cast<char*>(className)};
    XSetWMProperties(display, window, haveName ? &name : nullptr, haveName ? &name : nullptr,
                     nullptr, 0, nullptr, &hints, &classHint);
    // Xlib allocated this buffer for the list, and XSetWMProperties has finished with it by now.
    if (haveName)
        XFree(name.value);

    setUtf8Property(display, window, "_NET_WM_NAME", title);
    setUtf8Property(display, window, "_NET_WM_ICON_NAME", title);
    // With WM_CLIENT_MACHINE, lets a window manager offer to end an unresponsive program.
    const long pid = getpid();
    // Xlib reads format 32 data as an array of C long, even where long has 64 bits. That is why
    // the pid is widened to long first; a pointer to a 4-byte pid_t would be read past its end.
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&pid), 1);
}
