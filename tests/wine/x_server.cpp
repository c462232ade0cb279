/*
 * Reads a private 24-bit Xvfb screen through its own X connection and copies the results into
 * Picture values that need no connection afterwards. Screen pictures come from the root window;
 * windowsOfSize supplies the window ids that captureOffscreen can read. Failed X requests are
 * swallowed by an error handler, so the readers check for null or zero results instead.
 */
#include "x_server.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xcomposite.h>
#include <X11/extensions/Xfixes.h>

#include <algorithm>
#include <functional>
#include <stdexcept>

namespace {

// With shift 8, 0x12AB34 gives 0xAB, which is 171.
int channel(std::uint32_t pixel, int shift) {
    return static_cast<int>((pixel >> shift) & 0xFF);
}

// Tolerates errors such as reading a window that has just gone.
int ignoreXError(Display*, XErrorEvent*) {
    // Xlib's default handler would end the whole test process.
    return 0;
}

// Takes over the image and destroys it. A null image, from a failed read, gives a Picture of size
// 0 without pixels.
Picture toPicture(XImage* image, int width, int height) {
    Picture picture;
    if (!image)
        return picture;
    picture.width = width;
    picture.height = height;
    picture.pixels.reserve(static_cast<std::size_t>(width) * height);
    // Row by row, as Picture::at indexes them; the mask drops the unused top byte.
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            picture.pixels.push_back(static_cast<std::uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFF);
    }
    XDestroyImage(image);
    return picture;
}

}  // namespace

int Picture::litPixels() const {
    return static_cast<int>(std::count_if(pixels.begin(), pixels.end(), [](std::uint32_t p) {
        return std::max({channel(p, 16), channel(p, 8), channel(p, 0)}) >= 64;
    }));
}

// Grey 0x808080 is lit but has a difference of 0, so it does not count; 0x806050 does, with 128 -
// 80 = 48.
int Picture::colouredPixels() const {
    return static_cast<int>(std::count_if(pixels.begin(), pixels.end(), [](std::uint32_t p) {
        const int high = std::max({channel(p, 16), channel(p, 8), channel(p, 0)});
        const int low = std::min({channel(p, 16), channel(p, 8), channel(p, 0)});
        return high >= 64 && high - low >= 48;
    }));
}

int Picture::pixelsOf(std::uint32_t colour) const {
    return static_cast<int>(std::count(pixels.begin(), pixels.end(), colour));
}

// `server_` is declared first, so Xvfb is started before the connection is opened, and it is
// destroyed if opening throws.
XServer::XServer(int width, int height)
    : server_(std::to_string(width) + "x" + std::to_string(height) + "x24"),
      width_(width),
      height_(height) {
    connection_ = XOpenDisplay(display().c_str());
    if (!connection_)
        throw std::runtime_error("cannot connect to Xvfb on " + display());
    // The handler belongs to the process, not to this connection.
    XSetErrorHandler(ignoreXError);
}

XServer::~XServer() {
    // The connection closes while `server_` still exists; Xlib ends a process whose server
    // vanishes under it.
    XCloseDisplay(connection_);
}

Picture XServer::capture(int x, int y, int width, int height) const {
    XImage* image = XGetImage(connection_, DefaultRootWindow(connection_), x, y, width, height,
                              AllPlanes, ZPixmap);
    return toPicture(image, width, height);
}

bool XServer::cursorIsVisible() const {
    XFixesCursorImage* cursor = XFixesGetCursorImage(connection_);
    if (!cursor)
        return false;
    bool visible = false;
    // Cursor pixels are ARGB, one to each `long`, so the top byte of the low 32 bits is the alpha.
    for (int i = 0; i < cursor->width * cursor->height; ++i)
        visible |= (cursor->pixels[i] >> 24 & 0xFF) != 0;
    XFree(cursor);
    return visible;
}

std::vector<unsigned long> XServer::windowsOfSize(int width, int height) const {
    std::vector<unsigned long> found;
    std::function<void(Window)> visit = [&](Window window) {
        Window root, parent, *children = nullptr;
        unsigned int count = 0;
        // A window that closed since its parent was listed is passed over.
        if (!XQueryTree(connection_, window, &root, &parent, &children, &count))
            return;
        for (unsigned int i = 0; i < count; ++i) {
            XWindowAttributes attributes;
            if (XGetWindowAttributes(connection_, children[i], &attributes) &&
                attributes.width == width && attributes.height == height)
                found.push_back(children[i]);
            visit(children[i]);
        }
        if (children)
            XFree(children);
    };
    visit(DefaultRootWindow(connection_));
    return found;
}

Picture XServer::captureOffscreen(unsigned long window) const {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(connection_, window, &attributes))
        return {};
    // The id is chosen on the client's side, so it looks valid even when the window is not
    // redirected. XGetImage then fails on it and the Picture stays empty.
    const Pixmap pixmap = XCompositeNameWindowPixmap(connection_, window);
    XSync(connection_, False);
    XImage* image = XGetImage(connection_, pixmap, 0, 0, attributes.width, attributes.height,
                              AllPlanes, ZPixmap);
    Picture picture = toPicture(image, attributes.width, attributes.height);
    // This drops the name for the contents, not the window's drawing. The sync after it brings in
    // an error for an id that named nothing.
    XFreePixmap(connection_, pixmap);
    XSync(connection_, False);
    return picture;
}
