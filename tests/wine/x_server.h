#pragma once

// A private Xvfb server for one test, and what the tests read back from it: pictures of the
// screen and of single windows.

#include <cstdint>
#include <string>
#include <vector>

#include "support/xvfb.h"

struct _XDisplay;

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;  // 0xRRGGBB, row by row

    std::uint32_t at(int x, int y) const { return pixels[y * width + x]; }
    // Pixels bright enough to be light rather than black.
    int litPixels() const;
    // Lit pixels with a clear hue: their strongest and weakest channels differ clearly.
    int colouredPixels() const;
    // Pixels exactly of this colour.
    int pixelsOf(std::uint32_t colour) const;
};

class XServer {
  public:
    XServer(int width, int height);
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    // ":N", for DISPLAY.
    const std::string& display() const { return server_.display(); }
    int width() const { return width_; }
    int height() const { return height_; }

    // What the screen shows in the rectangle.
    Picture capture(int x, int y, int width, int height) const;
    Picture captureScreen() const { return capture(0, 0, width_, height_); }

    // Whether the pointer shows as anything but a fully transparent image.
    bool cursorIsVisible() const;

    // X windows of exactly this size, anywhere in the window tree.
    std::vector<unsigned long> windowsOfSize(int width, int height) const;
    // The contents of a window whose drawing is redirected off the screen, or an empty
    // Picture when it is not. Wine draws OpenGL into a child window that belongs to another
    // process this way, and never copies it onto the screen.
    Picture captureOffscreen(unsigned long window) const;

  private:
    XvfbServer server_;
    _XDisplay* connection_ = nullptr;
    int width_;
    int height_;
};
