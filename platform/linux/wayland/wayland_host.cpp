#include "platform/linux/wayland/wayland_host.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/linux/host/saver_session.h"
#include "platform/linux/host/software_rasteriser.h"
#include "platform/linux/process/stop_signals.h"
#include "platform/linux/wayland/compositor_connection.h"
#include "platform/linux/wayland/egl_window.h"
#include "platform/linux/wayland/seat_input.h"
#include "platform/linux/wayland/wayland_globals.h"
#include "platform/screensaver.h"
#include "saver/settings.h"
#include "world/world.h"

namespace {

struct DisplayCloser {
    void operator()(wl_display* display) const { wl_display_disconnect(display); }
};

// The context is released first, because EGL puts off destroying one that is still current.
struct EglTerminator {
    void operator()(void* display) const {
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglTerminate(display);
    }
};
using EglDisplay = std::unique_ptr<void, EglTerminator>;

// EGL on the compositor's display, with desktop OpenGL (Mesa's compatibility profile, which
// keeps the saver's OpenGL 1.1 drawing); null, having said why, when there is none.
EglDisplay openEgl(wl_display* display) {
    const auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    EGLDisplay egl = getPlatformDisplay
                         ? getPlatformDisplay(EGL_PLATFORM_WAYLAND_EXT, display, nullptr)
                         : eglGetDisplay(reinterpret_cast<EGLNativeDisplayType>(display));
    EGLint major = 0, minor = 0;
    if (egl == EGL_NO_DISPLAY || !eglInitialize(egl, &major, &minor)) {
        std::fprintf(stderr, "glowmites: no EGL for the Wayland compositor \"%s\"\n",
                     compositorName().c_str());
        return nullptr;
    }
    // Owned only once initialised, so that a later failure here terminates the display.
    EglDisplay owned(egl);
    if (!eglBindAPI(EGL_OPENGL_API)) {
        std::fprintf(stderr,
                     "glowmites: EGL on the Wayland compositor \"%s\" offers no desktop OpenGL\n",
                     compositorName().c_str());
        return nullptr;
    }
    return owned;
}

// Whether a graphics device offers rendering (a DRM render node); without one Mesa draws in
// software.
bool hasRenderNode() {
    // The kernel numbers render nodes from 128 to 191. One counts only if this user may read and
    // write it.
    for (int node = 128; node < 192; ++node) {
        if (access(("/dev/dri/renderD" + std::to_string(node)).c_str(), R_OK | W_OK) == 0)
            return true;
    }
    return false;
}

// The scene the outputs known at start span; a single 1×1 scene without any.
SceneLayout sceneOfOutputs(WaylandGlobals& globals) {
    std::vector<OutputPlace> places;
    for (const WaylandOutput& output : globals.outputs()) {
        if (output.ready)
            places.push_back(output.place);
    }
    if (places.empty())
        places.push_back({{0, 0, 1, 1}, 1});
    return layoutOf(places);
}

// Whether OpenGL can draw a scene of `layout`'s size, in a window or offscreen; says why not.
// Beyond that Mesa's software renderer may crash.
bool fitsOpenGl(const SceneLayout& layout) {
    if (!glGetString(GL_VERSION))
        return true;  // nothing is drawn
    GLint viewport[2] = {0, 0}, renderbuffer = 0;
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &renderbuffer);
    const int width = std::min(viewport[0], renderbuffer);
    const int height = std::min(viewport[1], renderbuffer);
    if (layout.pixelWidth() <= width && layout.pixelHeight() <= height)
        return true;
    std::fprintf(stderr,
                 "glowmites: the outputs span %dx%d pixels, beyond the %dx%d OpenGL can draw\n",
                 layout.pixelWidth(), layout.pixelHeight(), width, height);
    return false;
}

class WaylandHost {
  public:
    // An own window wins over the other roles; otherwise the layer shell is preferred and
    // xdg-shell full screen is the fallback. The invocation is held by reference and must outlive
    // the host.
    WaylandHost(WaylandGlobals& globals, const Invocation& invocation)
        : globals_(globals),
          invocation_(invocation),
          role_(invocation.mode == RunMode::OwnWindow ? SurfaceRole::Window
                : globals.layerShell()                ? SurfaceRole::Layer
                                                      : SurfaceRole::FullScreen) {}

    // Shows a surface on every output (or the saver's own window) and waits until the
    // compositor has configured them all; false, having said why, when it cannot.
    bool showSurfaces();
    // The exit status: 0 when the saver ran until it was ended, 1 when the compositor went or
    // the outputs span more than OpenGL can draw.
    int run(EGLDisplay egl, StopSignals& stopSignals);

  private:
    void addSurface(WaylandOutput* output);
    void showOnUncoveredOutputs();
    void dropSurfaces();
    bool dispatchArrived(short events);
    void send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
        ScreenSaverProc(window_.get(), message, wParam, lParam);
    }
    std::optional<CursorPosition> originOf(wl_surface* surface) const;
    void checkKeyboardKept();
    void keyboardChecked();
    // Whether younger surfaces are taking the place of the old ones.
    bool renewing() const;
    void renewSurfaces();
    void dropRetiredSurfaces();

    WaylandGlobals& globals_;
    const Invocation& invocation_;
    SurfaceRole role_;
    OutputSurfaces surfaces_;
    std::unique_ptr<WaylandWindow> window_;
    std::vector<std::unique_ptr<SeatInput>> inputs_;
    wl_callback* keyboardCheck_ = nullptr;  // a sync after the keyboard left
    bool surfacesChanged_ = false;
    // Outputs came, went or moved since the surfaces were last laid over them.
    bool outputsChanged_ = false;
};

void WaylandHost::addSurface(WaylandOutput* output) {
    surfaces_.push_back(
        std::make_unique<OutputSurface>(globals_, output, role_, invocation_.layer));
    surfacesChanged_ = true;
}

// Gives every ready output a surface of its own where it has none, unless one surface lies over
// every output: when the one that did went with its output, or lies over them no more, the
// others have none.
void WaylandHost::showOnUncoveredOutputs() {
    if (std::any_of(surfaces_.begin(), surfaces_.end(),
                    [](const auto& surface) { return surface->spansEveryOutput(); }))
        return;
    for (WaylandOutput& output : globals_.outputs()) {
        const bool shown =
            std::any_of(surfaces_.begin(), surfaces_.end(),
                        [&](const auto& surface) { return surface->output() == &output; });
        if (output.ready && !shown)
            addSurface(&output);
    }
}

std::optional<CursorPosition> WaylandHost::originOf(wl_surface* surface) const {
    for (const auto& output : surfaces_) {
        if (output->surface() == surface) {
            const Rect at = output->place().logical;
            return CursorPosition{at.x, at.y};
        }
    }
    return std::nullopt;
}

bool WaylandHost::showSurfaces() {
    // Not even a window of its own can be shown without an output (sway 1.7 crashes when one is
    // mapped then).
    if (std::none_of(globals_.outputs().begin(), globals_.outputs().end(),
                     [](const WaylandOutput& output) { return output.ready; })) {
        std::fprintf(stderr, "glowmites: the Wayland compositor \"%s\" has no output\n",
                     compositorName().c_str());
        return false;
    }
    if (role_ == SurfaceRole::Window) {
        addSurface(nullptr);
    } else {
        for (WaylandOutput& output : globals_.outputs()) {
            if (output.ready)
                addSurface(&output);
        }
        globals_.onOutputReady = [this](WaylandOutput& output) {
            addSurface(&output);
            outputsChanged_ = true;
        };
        globals_.onOutputChanged = [this](WaylandOutput& output) {
            for (const auto& surface : surfaces_) {
                if (surface->output() == &output)
                    surface->followOutput();
            }
            surfacesChanged_ = true;
            outputsChanged_ = true;
        };
        globals_.onOutputGone = [this](WaylandOutput& output) {
            surfaces_.remove_if([&](const auto& surface) { return surface->output() == &output; });
            surfacesChanged_ = true;
            outputsChanged_ = true;
        };
    }
    const auto allConfigured = [&] {
        return std::all_of(surfaces_.begin(), surfaces_.end(),
                           [](const auto& s) { return s->configured() || s->closed(); });
    };
    while (!allConfigured()) {
        if (wl_display_dispatch(globals_.display()) < 0) {
            std::fprintf(stderr, "glowmites: lost the connection to the Wayland compositor\n");
            return false;
        }
    }
    dropSurfaces();
    if (surfaces_.empty()) {
        std::fputs("glowmites: the Wayland compositor closed the saver's surfaces at once\n",
                   stderr);
        return false;
    }

    const bool fullScreen = role_ != SurfaceRole::Window;
    const bool takesInput =
        !(role_ == SurfaceRole::Layer && invocation_.layer == ShellLayer::Background);
    saverSession.policy = !takesInput  ? InputPolicy::IgnoreInput
                          : fullScreen ? InputPolicy::CloseOnAnyInput
                                       : InputPolicy::CloseOnKey;
    if (!takesInput)
        return true;
    // Input on any seat counts.
    for (wl_seat* seat : globals_.bindSeats()) {
        SeatInput& input = *inputs_.emplace_back(std::make_unique<SeatInput>(seat, fullScreen));
        input.originOf = [this](wl_surface* surface) { return originOf(surface); };
        input.pointerArrived = [](CursorPosition at) { saverSession.cursorAtStart = at; };
        input.send = [this](UINT message, WPARAM wParam, LPARAM lParam) {
            send(message, wParam, lParam);
        };
        if (fullScreen)
            input.keyboardLeft = [this] { checkKeyboardKept(); };
    }
    return true;
}

// Looks where the keyboard is once the compositor has sent all it had to say since it left the
// full-screen saver's surfaces (focus moving between them comes as one leave and one enter).
void WaylandHost::checkKeyboardKept() {
    if (keyboardCheck_)
        return;
    static const wl_callback_listener listener = {
        .done =
            [](void* data, wl_callback* callback, std::uint32_t) {
                auto& self = *static_cast<WaylandHost*>(data);
                wl_callback_destroy(callback);
                self.keyboardCheck_ = nullptr;
                self.keyboardChecked();
            },
    };
    keyboardCheck_ = wl_display_sync(globals_.display());
    wl_callback_add_listener(keyboardCheck_, &listener, this);
}

// A keyboard on none of the saver's surfaces was taken by another client, a locker say: the
// saver steps aside for it, quietly. One that came straight back to the surface it left may
// have been refused to a younger client: sway 1.7 keeps it on the oldest overlay surface that
// asks for it, even against a locker there, so the saver's surfaces make way for younger ones.
void WaylandHost::keyboardChecked() {
    bool returned = false;
    for (const auto& input : inputs_) {
        if (input->keyboardGone())
            saverSession.closeRequested = true;
        returned = input->takeKeyboardReturned() || returned;
    }
    if (returned && !renewing() && role_ == SurfaceRole::Layer)
        renewSurfaces();
}

bool WaylandHost::renewing() const {
    return std::any_of(surfaces_.begin(), surfaces_.end(),
                       [](const auto& surface) { return surface->retired(); });
}

// A younger surface for each one: the old ones show and hold the keyboard until the new ones
// have a picture.
void WaylandHost::renewSurfaces() {
    std::vector<WaylandOutput*> outputs;
    for (const auto& surface : surfaces_) {
        surface->retire();
        outputs.push_back(surface->output());
    }
    for (WaylandOutput* output : outputs)
        addSurface(output);
}

// Once every new surface has a picture, the old ones let the keyboard go and go: the oldest
// overlay surface left that asks for the keyboard takes it, the locker's if there is one.
void WaylandHost::dropRetiredSurfaces() {
    if (!renewing() || std::any_of(surfaces_.begin(), surfaces_.end(),
                                   [](const auto& s) { return !s->retired() && !s->pictured(); }))
        return;
    for (const auto& surface : surfaces_) {
        if (surface->retired())
            surface->letKeyboardGo();
    }
    surfaces_.remove_if([](const auto& surface) { return surface->retired(); });
    surfacesChanged_ = true;
    checkKeyboardKept();
}

// Surfaces the compositor closed go. A window asked to close closes the run. Where the
// compositor lays a window over every output, that one shows the whole scene, and the others on
// those outputs, under or over it, go.
void WaylandHost::dropSurfaces() {
    const std::size_t before = surfaces_.size();
    const bool windowClosed = std::any_of(surfaces_.begin(), surfaces_.end(), [&](const auto& s) {
        return s->closed() && role_ != SurfaceRole::Layer;
    });
    surfaces_.remove_if([](const auto& surface) { return surface->closed(); });
    const auto spanning = std::find_if(surfaces_.begin(), surfaces_.end(),
                                       [](const auto& s) { return s->spansEveryOutput(); });
    if (spanning != surfaces_.end()) {
        const OutputSurface* kept = spanning->get();
        const Rect over = kept->place().logical;
        surfaces_.remove_if([&](const auto& surface) {
            return surface.get() != kept && over.contains(surface->output()->place.logical);
        });
    }
    if (surfaces_.size() != before)
        surfacesChanged_ = true;
    if (windowClosed && window_)
        send(WM_CLOSE);
}

// Reads and handles what the compositor sent, when `events` say there is some; false when the
// connection is gone.
bool WaylandHost::dispatchArrived(short events) {
    // The caller has prepared a read, so each path must end it by wl_display_read_events or
    // wl_display_cancel_read; one left open would block other threads that read the display.
    // Events read are only queued, hence the dispatch at the end.
    wl_display* display = globals_.display();
    if (events & (POLLERR | POLLHUP | POLLNVAL)) {
        wl_display_cancel_read(display);
        return false;
    }
    if (events & POLLIN) {
        if (wl_display_read_events(display) < 0)
            return false;
    } else {
        wl_display_cancel_read(display);
    }
    return wl_display_dispatch_pending(display) >= 0;
}

int WaylandHost::run(EGLDisplay egl, StopSignals& stopSignals) {
    std::vector<OutputPlace> places;
    for (const auto& surface : surfaces_) {
        OutputPlace place = surface->place();
        // At its output's scale: a surface's own may still be what the compositor said before
        // showing it there (KWin says 1 at first).
        if (surface->output())
            place.scale = surface->output()->place.scale;
        places.push_back(place);
    }
    window_ = std::make_unique<WaylandWindow>(egl, layoutOf(places), surfaces_);
    send(WM_CREATE);
    stopSignals.handOverToLoop();

    wl_display* display = globals_.display();
    const bool fits = fitsOpenGl(window_->layout());
    bool connectionLost = false;
    while (fits && !saverSession.closeRequested) {
        if (stopSignals.takeArrived())
            break;
        if (wl_display_dispatch_pending(display) < 0) {
            connectionLost = true;
            break;
        }
        dropSurfaces();
        // Once all that came is handled: a configure and the outputs' new places may come in
        // either order, and a window lies over every output only as both have it.
        if (outputsChanged_) {
            outputsChanged_ = false;
            showOnUncoveredOutputs();
        }
        dropRetiredSurfaces();
        if (surfacesChanged_) {
            surfacesChanged_ = false;
            window_->surfacesChanged();
        }
        // The run ends when the compositor has closed every surface.
        if (saverSession.closeRequested || (surfaces_.empty() && role_ != SurfaceRole::Window))
            break;
        // Nothing is drawn, and the World does not step, while no surface would show a frame;
        // the ticks missed meanwhile are dropped.
        const bool drawing = window_->wantsFrame();
        for (const UINT_PTR id : takeDueTimers(*window_, PeriodicTimer::Clock::now())) {
            if (drawing)
                send(WM_TIMER, id);
        }

        if (wl_display_prepare_read(display) != 0)
            continue;  // events arrived meanwhile: handle them first
        pollfd waits[] = {{wl_display_get_fd(display), POLLIN, 0}, {stopSignals.fd(), POLLIN, 0}};
        if (wl_display_flush(display) < 0 && errno == EAGAIN)
            waits[0].events |= POLLOUT;
        int timeout = -1;  // until a frame callback, input or a signal
        if (const auto tick = window_->wantsFrame() ? nextTimerTick(*window_) : std::nullopt) {
            const auto wait =
                std::chrono::ceil<std::chrono::milliseconds>(*tick - PeriodicTimer::Clock::now());
            timeout = static_cast<int>(std::max<std::chrono::milliseconds::rep>(wait.count(), 0));
        }
        if (poll(waits, 2, timeout) < 0) {
            wl_display_cancel_read(display);
            continue;
        }
        if (!dispatchArrived(waits[0].revents)) {
            connectionLost = true;
            break;
        }
    }
    if (connectionLost)
        std::fputs("glowmites: lost the connection to the Wayland compositor\n", stderr);
    send(WM_DESTROY);
    window_.reset();
    if (keyboardCheck_)
        wl_callback_destroy(keyboardCheck_);
    inputs_.clear();
    surfaces_.clear();
    wl_display_flush(display);
    return fits && !connectionLost ? 0 : 1;
}

}  // namespace

int runWaylandSaver(const Invocation& invocation) {
    // From the very start: a saver asked to go while it starts goes at once.
    StopSignals stopSignals;
    const std::unique_ptr<wl_display, DisplayCloser> display(connectToCompositor());
    if (!display)
        return 1;
    WaylandGlobals globals(display.get());
    // The globals, then what each output says of itself, then what xdg-output adds.
    for (int i = 0; i < 3; ++i) {
        if (wl_display_roundtrip(display.get()) < 0) {
            std::fputs("glowmites: lost the connection to the Wayland compositor\n", stderr);
            return 1;
        }
    }
    if (!globals.compositor() || (!globals.layerShell() && !globals.windowManager())) {
        std::fprintf(stderr,
                     "glowmites: the Wayland compositor \"%s\" has neither a layer shell nor "
                     "xdg-shell to show the saver with\n",
                     compositorName().c_str());
        return 1;
    }
    const bool needsLayerShell = invocation.layer != ShellLayer::Overlay;
    if (needsLayerShell && !globals.layerShell()) {
        std::fprintf(stderr,
                     "glowmites: the Wayland compositor \"%s\" has no layer shell for -layer "
                     "background\n",
                     compositorName().c_str());
        return 1;
    }
    if (invocation.mode == RunMode::OwnWindow && !globals.windowManager()) {
        std::fprintf(stderr,
                     "glowmites: the Wayland compositor \"%s\" has no xdg-shell for a window\n",
                     compositorName().c_str());
        return 1;
    }
    // Before EGL makes Mesa's screen, which reads the rasteriser's thread count, for the size
    // the saver draws: its own window's, or the scene's across the outputs.
    loadSettingsOnce();
    const SceneLayout scene = sceneOfOutputs(globals);
    const bool ownWindow = invocation.mode == RunMode::OwnWindow;
    chooseSoftwareRasteriserThreads(
        world.settings, ownWindow ? static_cast<int>(ownWindowWidth) : scene.pixelWidth(),
        ownWindow ? static_cast<int>(ownWindowHeight) : scene.pixelHeight(), !hasRenderNode());
    const EglDisplay egl = openEgl(display.get());
    if (!egl)
        return 1;
    if (!exactPixelFormat(egl.get(), eglConfigs(egl.get()), saverPixelFormat)) {
        std::fprintf(stderr,
                     "glowmites: EGL on the Wayland compositor \"%s\" has no configuration of "
                     "8-bit red, green and blue without alpha\n",
                     compositorName().c_str());
        return 1;
    }

    WaylandHost host(globals, invocation);
    if (!host.showSurfaces())
        return 1;
    return host.run(egl.get(), stopSignals);
}
