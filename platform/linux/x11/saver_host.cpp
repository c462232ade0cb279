#include "platform/linux/x11/saver_host.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "platform/linux/host/input_policy.h"
#include "platform/linux/host/saver_session.h"
#include "platform/linux/host/software_rasteriser.h"
#include "platform/linux/process/stop_signals.h"
#include "platform/linux/x11/pixel_formats.h"
#include "platform/linux/x11/window_manager_properties.h"
#include "platform/linux/x11/x11_window.h"
#include "platform/linux/x11/x_errors.h"
#include "platform/screensaver.h"
#include "saver/settings.h"
#include "util/printable_text.h"
#include "world/world.h"

namespace {

SaverSession& session = saverSession;

constexpr char windowTitle[] = "Glowmites";

struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};
struct XFreer {
    void operator()(void* data) const { XFree(data); }
};

UINT buttonMessage(unsigned button) {
    switch (button) {
        case Button1:
            return WM_LBUTTONDOWN;
        case Button2:
            return WM_MBUTTONDOWN;
        case Button3:
            return WM_RBUTTONDOWN;
        case Button4:
        case Button5:
        case 6:
        case 7:
            return WM_MOUSEWHEEL;  // vertical and horizontal wheel steps
        default:
            return WM_XBUTTONDOWN;
    }
}

// The window -root draws on: the one XScreenSaver names, else the root window.
std::optional<Window> rootModeWindow(Display* display) {
    const char* named = std::getenv("XSCREENSAVER_WINDOW");
    if (!named || !*named)
        return DefaultRootWindow(display);
    if (const auto window = parseWindowId(named))
        return *window;
    std::fprintf(stderr, "glowmites: XSCREENSAVER_WINDOW=\"%s\" is not a window id\n",
                 printableText(named).c_str());
    return std::nullopt;
}

// Whether the next frame can be drawn.
enum class FrameCheck { Draw, Vanished, TooLarge };

class SaverHost {
  public:
    SaverHost(Display* display, int screen, const XVisualInfo& visual)
        : display_(display),
          screen_(screen),
          visual_(visual),
          colormap_(
              XCreateColormap(display, RootWindow(display, screen), visual.visual, AllocNone)) {}
    ~SaverHost() { XFreeColormap(display_, colormap_); }
    SaverHost(const SaverHost&) = delete;
    SaverHost& operator=(const SaverHost&) = delete;

    void placeFullScreen();
    void placeOwnWindow();
    // Draws on `host` itself when its visual carries the saver's OpenGL, else on a child that
    // fills it; the saver ends when `host` goes.
    void placeOn(Window host, const XWindowAttributes& attributes, bool alwaysAsChild);

    // The exit status: 0 when the saver ran until it was ended, 1 when its window grew past
    // what OpenGL can draw.
    int run(StopSignals& stopSignals);

  private:
    Window createWindow(Window parent, unsigned width, unsigned height, long events,
                        bool overrideRedirect);
    void start();
    void handle(const XEvent& event);
    void followSize(const XConfigureEvent& event);
    void checkHeldErrors();
    FrameCheck checkBeforeFrame();
    void windowVanished();
    void close();
    void send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
        ScreenSaverProc(saver_.get(), message, wParam, lParam);
    }

    Display* display_;
    int screen_;
    XVisualInfo visual_;
    Colormap colormap_;
    std::unique_ptr<X11Window> saver_;
    bool ownsWindow_ = false;
    Window host_ = None;  // someone else's window whose end ends the saver
    bool fullScreen_ = false;
    bool vanished_ = false;
    // What the server says of the window the saver draws in, and of the window it is in: while
    // either is unmapped or the saver's is fully covered, no frame is drawn and the World does
    // not step.
    bool unmapped_ = false, hostUnmapped_ = false, covered_ = false;
    bool shown() const { return !unmapped_ && !hostUnmapped_ && !covered_; }
    Atom wmProtocols_ = None;
    Atom wmDeleteWindow_ = None;
    // GL_MAX_VIEWPORT_DIMS of the saver's context; zero without a context.
    GLint maxViewport_[2] = {0, 0};
};

Window SaverHost::createWindow(Window parent, unsigned width, unsigned height, long events,
                               bool overrideRedirect) {
    XSetWindowAttributes attributes = {};
    attributes.colormap = colormap_;
    attributes.background_pixel = 0;  // black in a TrueColor visual
    attributes.border_pixel = 0;
    // Every window the saver draws in says when it is fully covered, so that it is not drawn.
    attributes.event_mask = events | VisibilityChangeMask;
    attributes.override_redirect = overrideRedirect;
    return XCreateWindow(
        display_, parent, 0, 0, width, height, 0, visual_.depth, InputOutput, visual_.visual,
        CWColormap | CWBackPixel | CWBorderPixel | CWEventMask | CWOverrideRedirect, &attributes);
}

void SaverHost::placeFullScreen() {
    const Window root = RootWindow(display_, screen_);
    const Window window = createWindow(
        root, DisplayWidth(display_, screen_), DisplayHeight(display_, screen_),
        KeyPressMask | ButtonPressMask | PointerMotionMask | StructureNotifyMask, true);
    saver_ = std::make_unique<X11Window>(display_, window);
    ownsWindow_ = true;
    fullScreen_ = true;
    session.policy = InputPolicy::CloseOnAnyInput;

    Window rootReturn, childReturn;
    int rootX, rootY;
    unsigned buttons;
    XQueryPointer(display_, window, &rootReturn, &childReturn, &rootX, &rootY,
                  &session.cursorAtStart.x, &session.cursorAtStart.y, &buttons);
}

void SaverHost::placeOwnWindow() {
    const Window window = createWindow(RootWindow(display_, screen_), ownWindowWidth,
                                       ownWindowHeight, KeyPressMask | StructureNotifyMask, false);
    saver_ = std::make_unique<X11Window>(display_, window);
    ownsWindow_ = true;
    session.policy = InputPolicy::CloseOnKey;

    setWindowManagerProperties(display_, window, windowTitle, "glowmites", windowTitle);
    XSizeHints sizeHints = {};
    sizeHints.flags = PMinSize | PMaxSize;
    sizeHints.min_width = sizeHints.max_width = ownWindowWidth;
    sizeHints.min_height = sizeHints.max_height = ownWindowHeight;
    XSetWMNormalHints(display_, window, &sizeHints);
    wmProtocols_ = XInternAtom(display_, "WM_PROTOCOLS", False);
    wmDeleteWindow_ = XInternAtom(display_, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(display_, window, &wmDeleteWindow_, 1);
}

void SaverHost::placeOn(Window host, const XWindowAttributes& attributes, bool alwaysAsChild) {
    host_ = host;
    session.policy = InputPolicy::IgnoreInput;
    const bool drawsDirectly =
        !alwaysAsChild && attributes.c_class == InputOutput &&
        visualMeets(display_, screen_, XVisualIDFromVisual(attributes.visual), saverPixelFormat);
    if (drawsDirectly) {
        XSelectInput(display_, host, StructureNotifyMask | VisibilityChangeMask);
        saver_ = std::make_unique<X11Window>(display_, host);
        return;
    }
    // Our child's end shows up on the parent too, in case the two are not reported together.
    XSelectInput(display_, host, StructureNotifyMask | SubstructureNotifyMask);
    const Window child =
        createWindow(host, attributes.width, attributes.height, StructureNotifyMask, false);
    saver_ = std::make_unique<X11Window>(display_, child);
    ownsWindow_ = true;
}

void SaverHost::start() {
    send(WM_CREATE);
    XSync(display_, False);  // the errors of setting up OpenGL arrive first
    const bool usableOpenGl = glGetString(GL_VERSION) != nullptr;
    xerrors::settleOpenGl(usableOpenGl);
    if (usableOpenGl)
        glGetIntegerv(GL_MAX_VIEWPORT_DIMS, maxViewport_);
    if (!ownsWindow_)
        return;
    XMapRaised(display_, saver_->window);
    if (!fullScreen_)
        return;

    // Hide the cursor and take every key and pointer event. A window just mapped may not be
    // viewable yet, so the grabs are tried for up to a second.
    const char noBits[1] = {0};
    const Pixmap blank = XCreateBitmapFromData(display_, saver_->window, noBits, 1, 1);
    XColor black = {};
    const Cursor hidden = XCreatePixmapCursor(display_, blank, blank, &black, &black, 0, 0);
    XFreePixmap(display_, blank);
    XDefineCursor(display_, saver_->window, hidden);
    bool keyboard = false;
    bool pointer = false;
    for (int attempt = 0; attempt < 50 && !(keyboard && pointer); ++attempt) {
        XSync(display_, False);
        keyboard = keyboard || XGrabKeyboard(display_, saver_->window, True, GrabModeAsync,
                                             GrabModeAsync, CurrentTime) == GrabSuccess;
        pointer = pointer || XGrabPointer(display_, saver_->window, True,
                                          ButtonPressMask | PointerMotionMask, GrabModeAsync,
                                          GrabModeAsync, None, hidden, CurrentTime) == GrabSuccess;
        if (!(keyboard && pointer))
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    XFreeCursor(display_, hidden);
    if (!keyboard || !pointer) {
        std::fprintf(stderr,
                     "glowmites: could not grab the %s; input elsewhere may not end the "
                     "saver\n",
                     keyboard ? "pointer" : (pointer ? "keyboard" : "keyboard and pointer"));
    }
}

void SaverHost::handle(const XEvent& event) {
    switch (event.type) {
        case KeyPress:
            send(WM_KEYDOWN, event.xkey.keycode);
            break;
        case ButtonPress:
            send(buttonMessage(event.xbutton.button), 0,
                 positionParam(event.xbutton.x, event.xbutton.y));
            break;
        case MotionNotify:
            send(WM_MOUSEMOVE, 0, positionParam(event.xmotion.x, event.xmotion.y));
            break;
        case ClientMessage:
            if (event.xclient.message_type == wmProtocols_ && event.xclient.format == 32 &&
                static_cast<Atom>(event.xclient.data.l[0]) == wmDeleteWindow_)
                send(WM_CLOSE);
            break;
        case ConfigureNotify:
            followSize(event.xconfigure);
            break;
        case MapNotify:
        case UnmapNotify: {
            const Window window = event.type == MapNotify ? event.xmap.window : event.xunmap.window;
            const bool unmapped = event.type == UnmapNotify;
            if (window == saver_->window)
                unmapped_ = unmapped;
            else if (window == host_)
                hostUnmapped_ = unmapped;
            break;
        }
        case VisibilityNotify:
            if (event.xvisibility.window == saver_->window)
                covered_ = event.xvisibility.state == VisibilityFullyObscured;
            break;
        case DestroyNotify:
            if (event.xdestroywindow.window == saver_->window ||
                event.xdestroywindow.window == host_)
                windowVanished();
            break;
        default:
            break;
    }
}

// The saver hears of its window's new size; a child the saver draws in fills its host window
// again, which then gives the child a new size too.
void SaverHost::followSize(const XConfigureEvent& event) {
    if (event.window == saver_->window) {
        send(WM_SIZE, 0,
             static_cast<LPARAM>((event.width & 0xFFFF) | (event.height & 0xFFFF) << 16));
    } else if (event.window == host_) {
        XResizeWindow(display_, saver_->window, static_cast<unsigned>(event.width),
                      static_cast<unsigned>(event.height));
    }
}

// Errors about missing windows mean ours is gone, or they were real errors.
void SaverHost::checkHeldErrors() {
    if (!xerrors::haveHeldErrors())
        return;
    const bool gone = !xerrors::windowAttributes(display_, saver_->window) ||
                      (host_ != None && !xerrors::windowAttributes(display_, host_));
    if (gone) {
        windowVanished();
    } else {
        xerrors::reportHeldErrors();
    }
}

// Before each frame the renderer sizes its buffers from the window. A window that is gone
// leaves Mesa's software renderer with nonsense sizes, which can crash it, so a vanished window
// ends the run here, before any drawing. A window manager, a screen change or a user can also
// make the window any size, and beyond the largest viewport the renderer may crash too, so such
// a window ends the run with a message.
FrameCheck SaverHost::checkBeforeFrame() {
    if (vanished_)
        return FrameCheck::Vanished;
    const auto attributes = xerrors::windowAttributes(display_, saver_->window);
    if (!attributes) {
        windowVanished();
        return FrameCheck::Vanished;
    }
    const auto width = static_cast<unsigned>(attributes->width);
    const auto height = static_cast<unsigned>(attributes->height);
    if (maxViewport_[0] <= 0 || (width <= static_cast<unsigned>(maxViewport_[0]) &&
                                 height <= static_cast<unsigned>(maxViewport_[1])))
        return FrameCheck::Draw;
    std::fprintf(stderr,
                 "glowmites: the window has grown to %ux%u pixels, beyond the %dx%d OpenGL can "
                 "draw\n",
                 width, height, maxViewport_[0], maxViewport_[1]);
    return FrameCheck::TooLarge;
}

void SaverHost::windowVanished() {
    vanished_ = true;
    xerrors::expectMissingWindows();
    session.closeRequested = true;
}

void SaverHost::close() {
    send(WM_DESTROY);
    // The window is still there, unless it vanished: errors about missing windows are real.
    XSync(display_, False);
    checkHeldErrors();
    if (ownsWindow_ && !vanished_)
        XDestroyWindow(display_, saver_->window);
    XSync(display_, False);
    saver_.reset();
}

int SaverHost::run(StopSignals& stopSignals) {
    start();
    int status = 0;
    stopSignals.handOverToLoop();
    pollfd waits[] = {{ConnectionNumber(display_), POLLIN, 0}, {stopSignals.fd(), POLLIN, 0}};
    while (!session.closeRequested) {
        if (stopSignals.takeArrived())
            break;
        if (XPending(display_)) {
            XEvent event;
            XNextEvent(display_, &event);
            handle(event);
            continue;
        }
        checkHeldErrors();
        if (session.closeRequested)
            break;
        // Timer ticks come after every waiting event, as WM_TIMER does on Windows. Those that
        // come while the window is not shown are dropped.
        auto due = takeDueTimers(*saver_, PeriodicTimer::Clock::now());
        if (!shown())
            due.clear();
        if (!due.empty()) {
            const FrameCheck check = checkBeforeFrame();
            if (check == FrameCheck::Vanished)
                break;
            if (check == FrameCheck::TooLarge) {
                status = 1;
                break;
            }
        }
        for (const UINT_PTR id : due)
            send(WM_TIMER, id);
        if (XPending(display_))
            continue;
        int timeout = -1;  // while not shown, until the server says more
        if (const auto tick = shown() ? nextTimerTick(*saver_) : std::nullopt) {
            const auto wait =
                std::chrono::ceil<std::chrono::milliseconds>(*tick - PeriodicTimer::Clock::now());
            timeout = static_cast<int>(std::max<std::chrono::milliseconds::rep>(wait.count(), 0));
        }
        poll(waits, 2, timeout);
    }
    close();
    return status;
}

// Whether Mesa can draw on a graphics device for this display: without DRI3 or DRI2 it draws
// in software.
bool offersDirectRendering(Display* display) {
    int opcode, event, error;
    return XQueryExtension(display, "DRI3", &opcode, &event, &error) ||
           XQueryExtension(display, "DRI2", &opcode, &event, &error);
}

// The size of what the saver draws in `mode`: its host window's, its own window's or the
// screen's.
std::pair<int, int> drawnSize(Display* display, int screen, RunMode mode,
                              const std::optional<XWindowAttributes>& host) {
    if (host)
        return {host->width, host->height};
    if (mode == RunMode::OwnWindow)
        return {ownWindowWidth, ownWindowHeight};
    return {DisplayWidth(display, screen), DisplayHeight(display, screen)};
}

}  // namespace

int runSaver(const Invocation& invocation) {
    // From the very start: a saver asked to go while it starts goes at once.
    StopSignals stopSignals;
    const char* wanted = XDisplayName(nullptr);
    if (!*wanted) {
        std::fputs("glowmites: no X display to draw on: DISPLAY is not set\n", stderr);
        return 1;
    }
    const std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(nullptr));
    if (!display) {
        std::fprintf(stderr, "glowmites: cannot open the X display \"%s\"\n",
                     printableText(wanted).c_str());
        return 1;
    }
    xerrors::install(display.get());
    const std::string displayName = printableText(DisplayString(display.get()));

    // The window to draw in or on, for the modes that are given one.
    std::optional<Window> host;
    if (invocation.mode == RunMode::Root) {
        host = rootModeWindow(display.get());
        if (!host)
            return 1;
    } else if (invocation.mode == RunMode::Preview || invocation.mode == RunMode::HostWindow) {
        host = invocation.window;
    }
    std::optional<XWindowAttributes> hostAttributes;
    if (host) {
        hostAttributes = xerrors::windowAttributes(display.get(), *host);
        if (!hostAttributes) {
            std::fprintf(stderr, "glowmites: there is no window 0x%lx on the X display \"%s\"\n",
                         *host, displayName.c_str());
            return 1;
        }
        // Neither it nor a child of it can show anything.
        if (hostAttributes->c_class == InputOnly) {
            std::fprintf(stderr,
                         "glowmites: window 0x%lx is an input-only window, which cannot be drawn "
                         "on\n",
                         *host);
            return 1;
        }
    }
    const int screen = hostAttributes ? XScreenNumberOfScreen(hostAttributes->screen)
                                      : DefaultScreen(display.get());

    // Before any GLX call that could make Mesa's screen, for the size the saver draws.
    loadSettingsOnce();
    const auto [width, height] = drawnSize(display.get(), screen, invocation.mode, hostAttributes);
    chooseSoftwareRasteriserThreads(world.settings, width, height,
                                    !offersDirectRendering(display.get()));
    int glxErrors, glxEvents;
    if (!glXQueryExtension(display.get(), &glxErrors, &glxEvents)) {
        std::fprintf(stderr, "glowmites: the X display \"%s\" has no OpenGL (GLX)\n",
                     displayName.c_str());
        return 1;
    }

    const std::unique_ptr<XVisualInfo, XFreer> visual(
        visualMeeting(display.get(), screen, saverPixelFormat));
    if (!visual) {
        std::fprintf(stderr,
                     "glowmites: the X display \"%s\" offers no double-buffered RGBA OpenGL visual "
                     "with 24 colour bits\n",
                     displayName.c_str());
        return 1;
    }

    SaverHost saverHost(display.get(), screen, *visual);
    switch (invocation.mode) {
        case RunMode::FullScreen:
            saverHost.placeFullScreen();
            break;
        case RunMode::OwnWindow:
            saverHost.placeOwnWindow();
            break;
        default:
            saverHost.placeOn(*host, *hostAttributes, invocation.mode == RunMode::Preview);
            break;
    }
    return saverHost.run(stopSignals);
}
