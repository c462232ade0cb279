#pragma once

// One surface the saver shows its scene on: a layer-shell surface or a full-screen xdg-shell
// window on one output, or a window of its own. It answers the compositor's configure before
// its first buffer, follows its output's scale (the fractional one through a viewport, where
// the compositor offers both), is opaque to the compositor, and carries the
// EGL surface drawn on it. A full-screen window the compositor makes the size of all its outputs
// together (cage lays every window over all of them) lies over all of them. Each picture it is
// given asks for a frame callback: until that comes back the compositor has not shown it, so the
// surface is given no other.

#include <EGL/egl.h>
#include <wayland-egl.h>

#include "platform/linux/command_line/command_line.h"
#include "platform/linux/host/saver_session.h"
#include "platform/linux/wayland/wayland_globals.h"

enum class SurfaceRole {
    Layer,       // a layer-shell surface anchored to every edge of its output
    FullScreen,  // an xdg-shell window made full screen on its output
    Window,      // an ordinary xdg-shell window
};

class OutputSurface {
  public:
    // `output` is null for a Window.
    OutputSurface(WaylandGlobals& globals, WaylandOutput* output, SurfaceRole role,
                  ShellLayer layer);
    ~OutputSurface();
    OutputSurface(const OutputSurface&) = delete;
    OutputSurface& operator=(const OutputSurface&) = delete;

    WaylandOutput* output() const { return output_; }
    wl_surface* surface() const { return surface_; }
    // Whether the compositor has configured it, so that it can take buffers.
    bool configured() const { return configured_; }
    // The compositor closed it (a layer surface), or asked to close it (a window).
    bool closed() const { return closed_; }

    // Where it shows the scene, in logical coordinates, and its buffer scale.
    OutputPlace place() const;
    // A full-screen window laid over every output, as its last configure sized it and as the
    // outputs lie now: their places may change after the configure, or come only after it.
    bool spansEveryOutput() const { return spanned().width > 0; }
    int bufferWidth() const { return pixelsOf(width_, scale_); }
    int bufferHeight() const { return pixelsOf(height_, scale_); }

    // Follows its output's scale once the output has changed.
    void followOutput();

    // The EGL surface on it, made on first use with `config`; EGL_NO_SURFACE until configured,
    // or when EGL refuses one.
    EGLSurface eglSurface(EGLDisplay display, EGLConfig config);

    // Whether it can take a picture now: configured, and its last one shown.
    bool wantsPicture() const { return configured_ && !frameCallback_; }
    // Asks for the frame callback of the picture about to be committed.
    void awaitShowing();
    // Whether it has been given a picture.
    bool pictured() const { return pictured_; }

    // A layer surface: asks for the keyboard no more.
    void letKeyboardGo();
    // Whether a younger surface is to take its place on its output.
    bool retired() const { return retired_; }
    void retire() { retired_ = true; }

  private:
    // The outputs' bounding box it lies over, or empty.
    Rect spanned() const;
    void configure(int width, int height);
    void rescale(double scale);

    static const zwlr_layer_surface_v1_listener layerListener;
    static const xdg_surface_listener xdgSurfaceListener;
    static const xdg_toplevel_listener toplevelListener;
    static const wl_callback_listener frameListener;
    static const wp_fractional_scale_v1_listener fractionalScaleListener;

    wl_compositor* compositor_;
    WaylandOutput* output_;
    SurfaceRole role_;
    wl_surface* surface_;
    zwlr_layer_surface_v1* layerSurface_ = nullptr;
    xdg_surface* xdgSurface_ = nullptr;
    xdg_toplevel* toplevel_ = nullptr;
    wp_viewport* viewport_ = nullptr;
    wp_fractional_scale_v1* fractionalScale_ = nullptr;
    wl_callback* frameCallback_ = nullptr;
    wl_egl_window* eglWindow_ = nullptr;
    EGLDisplay eglDisplay_ = EGL_NO_DISPLAY;
    EGLSurface eglSurface_ = EGL_NO_SURFACE;
    int width_ = 0, height_ = 0;  // logical
    double scale_ = 1;
    // A window's size as the next xdg_surface.configure makes it.
    int pendingWidth_ = 0, pendingHeight_ = 0;
    bool configured_ = false;
    bool closed_ = false;
    bool pictured_ = false;
    bool retired_ = false;
};
