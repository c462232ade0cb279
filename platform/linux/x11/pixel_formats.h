#pragma once

// Matching what a program asks of a pixel format against the display's GLX frame-buffer
// configurations. Pixel format n is the n-th configuration glXGetFBConfigs lists for the screen.

#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "platform/linux/host/pixel_format_request.h"

// The saver's windows are made with a visual that offers saverPixelFormat, since an X window
// cannot change its visual later.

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
