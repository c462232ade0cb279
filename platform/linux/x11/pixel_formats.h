#pragma once

// Matching what a program asks of a pixel format against the display's GLX frame-buffer
// configurations. Pixel format n is the n-th configuration glXGetFBConfigs lists for the screen.

#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "platform/window.h"

struct PixelFormatRequest {
    bool doubleBuffer = false;
    int colorBits = 0;  // red + green + blue
    int alphaBits = 0;
    int depthBits = 0;
    int stencilBits = 0;
    int accumBits = 0;
};

// What the saver draws with: double-buffered RGBA with 24 colour bits. Its windows are made
// with a visual that offers this, since an X window cannot change its visual later.
inline constexpr PixelFormatRequest saverPixelFormat{.doubleBuffer = true, .colorBits = 24};

PixelFormatRequest requestOf(const PIXELFORMATDESCRIPTOR& descriptor);

// The pixel format of `visual` that comes closest to `request`, or 0 when the visual has no
// configuration that draws RGBA into windows.
int closestPixelFormat(Display* display, int screen, VisualID visual,
                       const PixelFormatRequest& request);

// The configuration of pixel format `format`, or nullptr when there is none.
GLXFBConfig pixelFormatConfig(Display* display, int screen, int format);

// Whether `visual` has a configuration that gives all of `request` (double buffering as asked,
// at least the colour bits asked).
bool visualMeets(Display* display, int screen, VisualID visual, const PixelFormatRequest& request);

// A TrueColor visual of the screen that meets `request`, the closest one first; nullptr when the
// screen has none. Free it with XFree.
XVisualInfo* visualMeeting(Display* display, int screen, const PixelFormatRequest& request);
