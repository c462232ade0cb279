// The client rectangle of the saver window, on X11.

#include "platform/linux/x11/x11_window.h"

bool X11Window::clientRect(RECT& rect) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes))
        return false;
    rect = {0, 0, attributes.width, attributes.height};
    return true;
}
