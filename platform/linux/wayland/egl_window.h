#pragma once

// The saver window on Wayland: one window for the system's code, shown on every surface the
// host keeps, through one EGL context. Where one surface shows the whole scene the saver draws
// straight into it; otherwise it draws into an offscreen frame buffer the size of the scene,
// whose part under each surface is copied there at every swap. A surface whose last picture the
// compositor has not shown yet is passed over; while none would take one, no frame is drawn.

#include <EGL/egl.h>
#include <GL/gl.h>

#include <list>
#include <memory>
#include <vector>

#include "platform/linux/host/host_window.h"
#include "platform/linux/wayland/output_layout.h"
#include "platform/linux/wayland/output_surface.h"

using OutputSurfaces = std::list<std::unique_ptr<OutputSurface>>;

class WaylandWindow final : public WindowHandle {
  public:
    // `display` is initialised, with desktop OpenGL bound; `surfaces` are the host's.
    WaylandWindow(EGLDisplay display, const SceneLayout& layout, OutputSurfaces& surfaces);
    ~WaylandWindow() override;

    bool clientRect(RECT& rect) override;
    int choosePixelFormat(const PixelFormatRequest& request) override;
    bool setPixelFormat(int format) override;
    GLContextHandle* createContext() override;
    bool swapBuffers() override;

    // Makes `context` current on the surface the next frame is drawn on; false when EGL
    // refuses.
    bool drawWith(EGLContext context);
    // Surfaces came, went or changed size since the last frame: the next one is drawn where
    // they now ask for.
    void surfacesChanged();
    // Whether any surface would show a frame drawn now.
    bool wantsFrame() const;

    EGLDisplay display() const { return display_; }
    EGLConfig config() const { return config_; }
    const SceneLayout& layout() const { return layout_; }

  private:
    // The one surface that shows the whole scene as it is drawn, or null.
    OutputSurface* directSurface() const;
    bool makeOffscreenBuffer();
    void copyTo(OutputSurface& surface);

    EGLDisplay display_;
    SceneLayout layout_;
    OutputSurfaces& surfaces_;
    std::vector<EGLConfig> configs_;
    EGLConfig config_ = nullptr;
    EGLContext context_ = EGL_NO_CONTEXT;
    // The surface this frame is drawn on directly; null when it is drawn offscreen.
    OutputSurface* drawnOn_ = nullptr;
    GLuint frameBuffer_ = 0, colourBuffer_ = 0;
};

// Every configuration of `display`; pixel format n is the n-th.
std::vector<EGLConfig> eglConfigs(EGLDisplay display);

// The pixel format of `configs` (numbered from 1) that is exactly what `request` asks for: the
// colour bits split evenly over red, green and blue, and exactly the alpha bits asked, drawing
// desktop OpenGL into windows; 0 when there is none.
int exactPixelFormat(EGLDisplay display, const std::vector<EGLConfig>& configs,
                     const PixelFormatRequest& request);
