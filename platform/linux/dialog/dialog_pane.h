#pragma once

// Controls of the saver's own window classes in the GTK dialog manager. Such a control is a
// GTK drawing area with a window of platform/linux/host/host_window.h behind it: its OpenGL
// context draws offscreen (EGL on Mesa's surfaceless platform, so it needs neither a GPU nor
// a particular GTK backend) and each SwapBuffers copies the picture into the drawing area.
// Its timers run on GLib's main loop.

#include <EGL/egl.h>

#include <vector>

#include "platform/dialog.h"
#include "platform/linux/dialog/dialog_template.h"
#include "platform/linux/host/host_window.h"

#include <gtk/gtk.h>

// The window class registered under the control's class name; nullptr when there is none.
WNDPROC registeredClassProcedure(const DialogControl& control);

class PaneWindow final : public WindowHandle {
  public:
    // A window of class `procedure` in `dialog`, `width` x `height` pixels large. Its
    // procedure gets WM_CREATE from create(), WM_SIZE when GTK gives the area another size,
    // WM_TIMER from its timers, and WM_DESTROY when the object goes.
    PaneWindow(HWND dialog, WNDPROC procedure, int width, int height);
    ~PaneWindow() override;

    void create();
    GtkWidget* widget() const { return area_; }
    HWND dialog() const { return dialog_; }
    // The picture of the latest SwapBuffers; null before the first.
    cairo_surface_t* picture() const { return picture_; }

    bool clientRect(RECT& rect) override;
    int choosePixelFormat(const PixelFormatRequest& request) override;
    bool setPixelFormat(int format) override;
    GLContextHandle* createContext() override;
    bool swapBuffers() override;

    // The drawing surface the window's context draws on.
    EGLSurface surface() const { return surface_; }

  private:
    static gboolean onDraw(GtkWidget* widget, cairo_t* cr, gpointer self);
    static void onSizeAllocate(GtkWidget* widget, GdkRectangle* allocation, gpointer self);
    static gboolean prepareTimers(GSource* source, gint* timeout);
    static gboolean checkTimers(GSource* source);
    static gboolean dispatchTimers(GSource* source, GSourceFunc, gpointer);
    LRESULT send(UINT message, WPARAM wParam, LPARAM lParam);
    void makeSurface();

    HWND dialog_;
    WNDPROC procedure_;
    GtkWidget* area_;
    int width_, height_;
    EGLSurface surface_ = EGL_NO_SURFACE;
    std::vector<unsigned char> pixels_;
    cairo_surface_t* picture_ = nullptr;
    GSource* timerSource_ = nullptr;
    bool created_ = false;
};

// The pane window `window` is, or null when it is none.
PaneWindow* paneWindowOf(HWND window);
