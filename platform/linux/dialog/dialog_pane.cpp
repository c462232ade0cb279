/*
 * Runs window procedures written for Win32 inside a GTK dialog and shows their OpenGL drawing
 * there without an on-screen GL surface. A class is registered first; a pane built with its
 * procedure then gets WM_CREATE, WM_SIZE, WM_TIMER and WM_DESTROY through one send path. The
 * procedure draws into an EGL pbuffer, and swapping buffers copies that frame into a cairo image
 * which GTK paints on its next draw. The panes share one EGL display and configuration, and a list
 * of live panes lets the Win32-style calls tell a pane's handle from a dialog's.
 */
#include "platform/linux/dialog/dialog_pane.h"

#include <EGL/eglext.h>
#include <GL/gl.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <string>

#include "platform/linux/dialog/dialog_gtk.h"

namespace {

struct RegisteredClass {
    std::string name;
    WNDPROC procedure;
};

std::vector<RegisteredClass> registeredClasses;
// Holds the panes between constructor and destructor without owning them; a handle counts as a
// pane only while it is in here.
std::vector<PaneWindow*> paneWindows;

// Mesa's surfaceless platform: offscreen drawing with no display and no GPU.
struct OffscreenDisplay {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLConfig config = nullptr;
};

// Set up once, on first use, and a failure is kept as well as a success. Display and configuration
// are filled in together at the very end, so each early return leaves EGL_NO_DISPLAY, the value
// callers test for.
const OffscreenDisplay& offscreenDisplay() {
    static const OffscreenDisplay shared = [] {
        // Mesa frees and takes back a frame's worth of memory every frame; trimmed from the
        // heap each time, it would be faulted in anew, which costs the open dialog a quarter
        // of its CPU. Up to this much freed memory stays in the heap instead.
        mallopt(M_TRIM_THRESHOLD, 64 << 20);
        OffscreenDisplay d;
        const auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
            eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (!getPlatformDisplay)
            return d;
        EGLDisplay display =
            getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr))
            return d;
        const EGLint wanted[] = {EGL_SURFACE_TYPE,
                                 EGL_PBUFFER_BIT,
                                 EGL_RENDERABLE_TYPE,
                                 EGL_OPENGL_BIT,
                                 EGL_RED_SIZE,
                                 8,
                                 EGL_GREEN_SIZE,
                                 8,
                                 EGL_BLUE_SIZE,
                                 8,
                                 EGL_NONE};
        // Mesa lists 10-bit configurations first; the saver's scene is drawn in 8 bits a
        // channel, as on the saver's own windows.
        EGLConfig configs[64];
        EGLint found = 0;
        if (!eglChooseConfig(display, wanted, configs, 64, &found))
            return d;
        // The sizes given to eglChooseConfig are minimums, so asking for 8 also admits 10. The
        // exact sizes are therefore checked here, and multisampled configurations are passed over.
        const auto exact = std::find_if(configs, configs + found, [display](EGLConfig config) {
            EGLint red = 0, green = 0, blue = 0, samples = 0;
            eglGetConfigAttrib(display, config, EGL_RED_SIZE, &red);
            eglGetConfigAttrib(display, config, EGL_GREEN_SIZE, &green);
            eglGetConfigAttrib(display, config, EGL_BLUE_SIZE, &blue);
            eglGetConfigAttrib(display, config, EGL_SAMPLES, &samples);
            return red == 8 && green == 8 && blue == 8 && samples == 0;
        });
        if (exact == configs + found)
            return d;
        d.config = *exact;
        d.display = display;
        return d;
    }();
    return shared;
}

struct PaneContext final : GLContextHandle {
    explicit PaneContext(EGLContext c) : context(c) {}
    ~PaneContext() override { eglDestroyContext(offscreenDisplay().display, context); }
    // The window must be a PaneWindow, since the cast is unchecked, and setPixelFormat must have
    // given it a surface to draw on.
    bool makeCurrent(WindowHandle& window) override {
        const EGLSurface surface = static_cast<PaneWindow&>(window).surface();
        return eglMakeCurrent(offscreenDisplay().display, surface, surface, context);
    }
    bool release() override {
        return eglMakeCurrent(offscreenDisplay().display, EGL_NO_SURFACE, EGL_NO_SURFACE,
                              EGL_NO_CONTEXT);
    }
    EGLContext context;
};

// GLib allocates this whole struct from the size given to g_source_new and hands back a GSource
// pointer, so the GSource has to stay the first member for the casts to hold.
struct TimerSource {
    GSource source;
    PaneWindow* pane;
};

PaneWindow& paneOf(GSource* source) {
    return *reinterpret_cast<TimerSource*>(source)->pane;
}

}  // namespace

// Names match without regard to ASCII case, whatever the locale; nullptr means the control's class
// was not registered.
WNDPROC registeredClassProcedure(const DialogControl& control) {
    for (const RegisteredClass& c : registeredClasses)
        if (g_ascii_strcasecmp(c.name.c_str(), control.className.c_str()) == 0)
            return c.procedure;
    return nullptr;
}

// Sizes are kept at 1 or more, so a control of zero width still gets a usable surface and image.
// No message is sent from here; that waits for create().
PaneWindow::PaneWindow(HWND dialog, WNDPROC procedure, int width, int height)
    : dialog_(dialog),
      procedure_(procedure),
      area_(gtk_drawing_area_new()),
      width_(std::max(width, 1)),
      height_(std::max(height, 1)) {
    // A new widget's reference is floating; sinking it gives the pane its own, so the widget
    // outlives its removal from a container until the destructor lets go.
    g_object_ref_sink(area_);
    g_signal_connect(area_, "draw", G_CALLBACK(onDraw), this);
    g_signal_connect(area_, "size-allocate", G_CALLBACK(onSizeAllocate), this);
    // Static because the source keeps a pointer to this table instead of copying it.
    static GSourceFuncs timerFunctions = {prepareTimers, checkTimers, dispatchTimers,
                                          nullptr,       nullptr,     nullptr};
    timerSource_ = g_source_new(&timerFunctions, sizeof(TimerSource));
    reinterpret_cast<TimerSource*>(timerSource_)->pane = this;
    // As on Windows, where WM_TIMER comes only once nothing else waits: a scene whose frames
    // take longer than its timer's period would otherwise keep GTK from ever redrawing the
    // dialog or running its idle work.
    g_source_set_priority(timerSource_, G_PRIORITY_DEFAULT_IDLE);
    g_source_attach(timerSource_, nullptr);
    paneWindows.push_back(this);
}

PaneWindow::~PaneWindow() {
    // WM_DESTROY goes out first, while the surface exists and the handle is still listed, so the
    // procedure can clean up with working calls. A pane that never had create() called gets none.
    if (created_)
        send(WM_DESTROY, 0, 0);
    paneWindows.erase(std::find(paneWindows.begin(), paneWindows.end(), this));
    // Destroying detaches the source from the main loop, so no timer reaches a dead pane; the
    // unref then drops the reference from g_source_new.
    g_source_destroy(timerSource_);
    g_source_unref(timerSource_);
    if (surface_ != EGL_NO_SURFACE)
        eglDestroySurface(offscreenDisplay().display, surface_);
    if (picture_)
        cairo_surface_destroy(picture_);
    g_object_unref(area_);
}

void PaneWindow::create() {
    // Set before the message, so a size change during WM_CREATE is already reported with WM_SIZE.
    created_ = true;
    send(WM_CREATE, 0, 0);
}

LRESULT PaneWindow::send(UINT message, WPARAM wParam, LPARAM lParam) {
    return procedure_(this, message, wParam, lParam);
}

bool PaneWindow::clientRect(RECT& rect) {
    rect = {0, 0, width_, height_};
    return true;
}

// Format 1 stands for the one shared configuration, whatever is requested; 0 reports failure, as
// on Windows.
int PaneWindow::choosePixelFormat(const PixelFormatRequest&) {
    return offscreenDisplay().display == EGL_NO_DISPLAY ? 0 : 1;
}

bool PaneWindow::setPixelFormat(int format) {
    if (format != 1 || offscreenDisplay().display == EGL_NO_DISPLAY)
        return false;
    makeSurface();
    return surface_ != EGL_NO_SURFACE;
}

GLContextHandle* PaneWindow::createContext() {
    const OffscreenDisplay& d = offscreenDisplay();
    // EGL's default API is OpenGL ES, so without this call eglCreateContext would not make a
    // desktop OpenGL context.
    if (!eglBindAPI(EGL_OPENGL_API))
        return nullptr;
    const EGLContext context = eglCreateContext(d.display, d.config, EGL_NO_CONTEXT, nullptr);
    return context == EGL_NO_CONTEXT ? nullptr : new PaneContext(context);
}

// A drawing surface of the window's size, the window's context moved onto it when it is current.
void PaneWindow::makeSurface() {
    const OffscreenDisplay& d = offscreenDisplay();
    const EGLint size[] = {EGL_WIDTH, width_, EGL_HEIGHT, height_, EGL_NONE};
    const EGLSurface replaced = surface_;
    surface_ = eglCreatePbufferSurface(d.display, d.config, size);
    if (replaced == EGL_NO_SURFACE)
        return;
    const EGLContext current = eglGetCurrentContext();
    // Only a context drawing on the old surface is moved; one that is current on another pane
    // stays where it is.
    if (current != EGL_NO_CONTEXT && eglGetCurrentSurface(EGL_DRAW) == replaced)
        eglMakeCurrent(d.display, surface_, surface_, current);
    eglDestroySurface(d.display, replaced);
}

// Copies the picture out of the context, rows top first, as cairo's opaque pixels.
bool PaneWindow::swapBuffers() {
    // glReadPixels reads from whichever context is current, so a frame is taken only while this
    // pane's surface is the one being drawn on.
    if (surface_ == EGL_NO_SURFACE || eglGetCurrentSurface(EGL_DRAW) != surface_)
        return false;
    pixels_.resize(static_cast<std::size_t>(width_) * height_ * 4);
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, pixels_.data());
    if (!picture_ || cairo_image_surface_get_width(picture_) != width_ ||
        cairo_image_surface_get_height(picture_) != height_) {
        if (picture_)
            cairo_surface_destroy(picture_);
        picture_ = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width_, height_);
    }
    // Cairo requires a flush before its pixels are written directly and a mark_dirty afterwards,
    // or it may go on using stale contents.
    cairo_surface_flush(picture_);
    unsigned char* data = cairo_image_surface_get_data(picture_);
    const int stride = cairo_image_surface_get_stride(picture_);
    for (int row = 0; row < height_; ++row) {
        // OpenGL returns the bottom row first: with a height of 3, image row 0 is taken from
        // source row 2.
        const unsigned char* from =
            &pixels_[static_cast<std::size_t>(height_ - 1 - row) * width_ * 4];
        auto* to =
            reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(row) * stride);
        // Red 0x12, green 0x34 and blue 0x56 become 0x00123456; building the whole integer keeps
        // this right for either byte order. Alpha is dropped.
        for (int x = 0; x < width_; ++x)
            to[x] = std::uint32_t{from[4 * x]} << 16 | std::uint32_t{from[4 * x + 1]} << 8 |
                    from[4 * x + 2];
    }
    cairo_surface_mark_dirty(picture_);
    gtk_widget_queue_draw(area_);
    return true;
}

gboolean PaneWindow::onDraw(GtkWidget*, cairo_t* cr, gpointer self) {
    const auto* pane = static_cast<PaneWindow*>(self);
    // Until the first swap the pane is black. After a resize the previous picture is painted
    // unscaled until a new frame arrives.
    if (pane->picture_) {
        cairo_set_source_surface(cr, pane->picture_, 0, 0);
    } else {
        cairo_set_source_rgb(cr, 0, 0, 0);
    }
    cairo_paint(cr);
    return TRUE;
}

void PaneWindow::onSizeAllocate(GtkWidget*, GdkRectangle* allocation, gpointer self) {
    auto* pane = static_cast<PaneWindow*>(self);
    // GTK may allocate the same size again; stopping here avoids a new surface and a needless
    // WM_SIZE.
    if (allocation->width == pane->width_ && allocation->height == pane->height_)
        return;
    pane->width_ = std::max(allocation->width, 1);
    pane->height_ = std::max(allocation->height, 1);
    // The surface is replaced before WM_SIZE, so a procedure that draws in answer to it already
    // has the new size. The message packs width low and height high: 320 by 240 gives 0x00F00140.
    if (pane->surface_ != EGL_NO_SURFACE)
        pane->makeSurface();
    if (pane->created_)
        pane->send(WM_SIZE, 0,
                   static_cast<LPARAM>(pane->width_ & 0xFFFF) |
                       static_cast<LPARAM>(pane->height_ & 0xFFFF) << 16);
}

// GLib calls this before it sleeps. With no timer set, the timeout of -1 puts no limit on the
// wait; it is asked again on the next turn of the loop.
gboolean PaneWindow::prepareTimers(GSource* source, gint* timeout) {
    const auto next = nextTimerTick(paneOf(source));
    if (!next) {
        *timeout = -1;
        return FALSE;
    }
    // The remainder is rounded up to whole milliseconds: 0.3 ms becomes 1. Cut down to 0, it would
    // keep the loop spinning until the tick was due.
    const auto left = *next - PeriodicTimer::Clock::now();
    if (left <= PeriodicTimer::Clock::duration::zero()) {
        *timeout = 0;
        return TRUE;
    }
    *timeout =
        static_cast<gint>(std::ceil(std::chrono::duration<double, std::milli>(left).count()));
    return FALSE;
}

// Asked after the sleep, which another event may have ended early, so the clock is read afresh.
gboolean PaneWindow::checkTimers(GSource* source) {
    const auto next = nextTimerTick(paneOf(source));
    return next && *next <= PeriodicTimer::Clock::now();
}

gboolean PaneWindow::dispatchTimers(GSource* source, GSourceFunc, gpointer) {
    PaneWindow& pane = paneOf(source);
    for (const UINT_PTR id : takeDueTimers(pane, PeriodicTimer::Clock::now()))
        pane.send(WM_TIMER, id, 0);
    // Keeps the source attached; returning G_SOURCE_REMOVE would end the pane's timers after the
    // first tick.
    return G_SOURCE_CONTINUE;
}

PaneWindow* paneWindowOf(HWND window) {
    // Compares addresses only and never looks inside the handle, so null or a dialog's handle
    // simply gives nullptr.
    const auto found = std::find(paneWindows.begin(), paneWindows.end(), window);
    return found == paneWindows.end() ? nullptr : *found;
}

WORD RegisterClassA(const WNDCLASSA* windowClass) {
    if (!windowClass || !windowClass->lpfnWndProc || !windowClass->lpszClassName ||
        !*windowClass->lpszClassName)
        return 0;
    // A second registration under the same name, ignoring ASCII case, is refused with 0 and the
    // first procedure stays.
    for (const RegisteredClass& c : registeredClasses)
        if (g_ascii_strcasecmp(c.name.c_str(), windowClass->lpszClassName) == 0)
            return 0;
    registeredClasses.push_back({windowClass->lpszClassName, windowClass->lpfnWndProc});
    // The result is the class's position counted from 1, so a success is never mistaken for the 0
    // of a failure.
    return static_cast<WORD>(registeredClasses.size());
}

LRESULT DefWindowProcA(HWND, UINT, WPARAM, LPARAM) {
    return 0;
}

HWND GetParent(HWND window) {
    const PaneWindow* pane = paneWindowOf(window);
    return pane ? pane->dialog() : nullptr;
}

BOOL IsWindowVisible(HWND window) {
    // A pane answers for its own widget; other handles are looked up as dialogs. Drawable means
    // both visible and mapped, so a widget inside a hidden parent does not count.
    if (const PaneWindow* pane = paneWindowOf(window))
        return gtk_widget_is_drawable(pane->widget());
    GtkWidget* dialog = dialogWindowWidget(window);
    return dialog && gtk_widget_is_drawable(dialog);
}

BOOL IsIconic(HWND window) {
    GtkWidget* dialog = dialogWindowWidget(window);
    // A dialog has no GdkWindow until it is realized, and until then it counts as not minimized.
    GdkWindow* shown = dialog ? gtk_widget_get_window(dialog) : nullptr;
    return shown && (gdk_window_get_state(shown) & GDK_WINDOW_STATE_ICONIFIED);
}
