// The saver program on a real X server: its windows, what they show, and how input, signals and
// vanished host windows end it.

#include <gtest/gtest.h>  // before Xlib, whose None and Bool macros it cannot take

#include <GL/glx.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/Xfixes.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/camera_log.h"
#include "support/child_process.h"
#include "support/combined_settings.h"
#include "support/deadlines.h"
#include "support/eventually.h"
#include "support/screenshot.h"
#include "support/temp_config.h"
#include "support/xvfb.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int screenWidth = 1024;
constexpr int screenHeight = 768;
// Enough glowing pixels to be the scene rather than a stray one.
constexpr int litPixelsOfAScene = 50;

std::string hexId(unsigned long window) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%lx", window);
    return text;
}

class SaverOnX : public testing::Test {
  protected:
    static void SetUpTestSuite() { startServer(screenWidth, screenHeight); }
    static void startServer(int width, int height) {
        server_ = new XvfbServer(std::to_string(width) + "x" + std::to_string(height) + "x24");
    }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }

    void SetUp() override {
        display_ = XOpenDisplay(server_->display().c_str());
        ASSERT_NE(display_, nullptr);
        root_ = DefaultRootWindow(display_);
    }
    void TearDown() override {
        XCloseDisplay(display_);
        std::filesystem::remove(frameLog_);
    }

    const std::string& displayName() const { return server_->display(); }

    const std::string frameLog_ = std::filesystem::temp_directory_path() /
                                  ("glowmites-frames-" + std::to_string(::getpid()) + ".log");

    // The saver with the library keeper loaded, and the camera probe, whose log counts its
    // frames, unless the test loads the probe itself.
    std::unique_ptr<ChildProcess> startSaver(const std::vector<std::string>& args,
                                             ChildProcess::Environment environment = {}) {
        std::vector<std::string> argv = {GLOWMITES_PROGRAM};
        argv.insert(argv.end(), args.begin(), args.end());
        environment.emplace_back("DISPLAY", displayName());
        const auto preload = std::find_if(environment.begin(), environment.end(),
                                          [](const auto& e) { return e.first == "LD_PRELOAD"; });
        if (preload != environment.end()) {
            preload->second += " " GLOWMITES_LIBRARY_KEEPER;
        } else {
            std::filesystem::remove(frameLog_);
            environment.insert(environment.end(),
                               {{"LD_PRELOAD", GLOWMITES_CAMERA_PROBE " " GLOWMITES_LIBRARY_KEEPER},
                                {"GLOWMITES_CAMERA_LOG", frameLog_},
                                {"ASAN_OPTIONS", "verify_asan_link_order=0"}});
        }
        return std::make_unique<ChildProcess>(argv, environment);
    }

    // How many frames the saver that startSaver started last has shown.
    std::size_t framesShown() const {
        std::ifstream log(frameLog_);
        return static_cast<std::size_t>(std::count(std::istreambuf_iterator<char>(log),
                                                   std::istreambuf_iterator<char>(), '\n'));
    }
    // Whether it shows `more` frames beyond those shown by now: it has taken what the X server
    // sent it meanwhile, and goes on.
    bool showsMoreFrames(std::size_t more = 2) const {
        const std::size_t shown = framesShown();
        return eventually([&] { return framesShown() >= shown + more; }, signDeadline);
    }

    void xdotool(const std::vector<std::string>& args) {
        std::vector<std::string> argv = {"xdotool"};
        argv.insert(argv.end(), args.begin(), args.end());
        ASSERT_EQ(runCommand(argv, server_->environment()), 0);
    }

    Window createWindow(int width, int height, Visual* visual = nullptr, int depth = 0) {
        XSetWindowAttributes attributes = {};
        unsigned long mask = CWBackPixel | CWBorderPixel;
        if (visual) {
            attributes.colormap = XCreateColormap(display_, root_, visual, AllocNone);
            mask |= CWColormap;
        } else {
            visual = DefaultVisual(display_, DefaultScreen(display_));
            depth = DefaultDepth(display_, DefaultScreen(display_));
        }
        const Window window = XCreateWindow(display_, root_, 0, 0, width, height, 0, depth,
                                            InputOutput, visual, mask, &attributes);
        XMapWindow(display_, window);
        XSync(display_, False);
        return window;
    }

    std::vector<Window> childrenOf(Window window) {
        Window rootReturn, parent;
        Window* children = nullptr;
        unsigned count = 0;
        std::vector<Window> result;
        if (XQueryTree(display_, window, &rootReturn, &parent, &children, &count)) {
            result.assign(children, children + count);
            XFree(children);
        }
        return result;
    }

    XWindowAttributes attributesOf(Window window) {
        XWindowAttributes attributes = {};
        XGetWindowAttributes(display_, window, &attributes);
        return attributes;
    }

    int litPixelsOf(Window window) {
        return takeScreenshot(displayName(), window).litColouredPixels();
    }

    // Waits for `window` to show the scene.
    bool showsScene(Window window) {
        return eventually([&] { return litPixelsOf(window) >= litPixelsOfAScene; }, signDeadline);
    }

    // A mapped child of the root made by someone other than the test, matching `accept`.
    std::optional<Window> topLevelWindow(const std::function<bool(Window)>& accept) {
        std::optional<Window> found;
        eventually(
            [&] {
                for (const Window w : childrenOf(root_)) {
                    if (attributesOf(w).map_state == IsViewable && accept(w))
                        found = w;
                }
                return found.has_value();
            },
            signDeadline);
        return found;
    }

    // The window `-window` opens, found by its title.
    std::optional<Window> ownWindow() {
        return topLevelWindow([&](Window w) {
            char* name = nullptr;
            const bool named = XFetchName(display_, w, &name) && std::string(name) == "Glowmites";
            if (name)
                XFree(name);
            return named;
        });
    }

    bool grabbedBySomeoneElse() {
        const bool keyboard = XGrabKeyboard(display_, root_, False, GrabModeAsync, GrabModeAsync,
                                            CurrentTime) == AlreadyGrabbed;
        const bool pointer = XGrabPointer(display_, root_, False, 0, GrabModeAsync, GrabModeAsync,
                                          None, None, CurrentTime) == AlreadyGrabbed;
        XUngrabKeyboard(display_, CurrentTime);
        XUngrabPointer(display_, CurrentTime);
        XSync(display_, False);
        return keyboard && pointer;
    }

    bool cursorHidden() {
        XFixesCursorImage* cursor = XFixesGetCursorImage(display_);
        if (!cursor)
            return false;
        bool transparent = true;
        for (int i = 0; i < cursor->width * cursor->height; ++i)
            transparent = transparent && (cursor->pixels[i] >> 24) == 0;
        XFree(cursor);
        return transparent;
    }

    // A visual that can show OpenGL only single-buffered, so the saver cannot draw on it.
    std::optional<XVisualInfo> visualWithoutDoubleBuffering() {
        int count = 0;
        GLXFBConfig* configs = glXGetFBConfigs(display_, DefaultScreen(display_), &count);
        std::optional<XVisualInfo> found;
        for (int i = 0; i < count && !found; ++i) {
            XVisualInfo* info = glXGetVisualFromFBConfig(display_, configs[i]);
            if (!info)
                continue;
            bool doubleBuffered = false;
            for (int j = 0; j < count; ++j) {
                int visual = 0, doubleBuffer = 0;
                glXGetFBConfigAttrib(display_, configs[j], GLX_VISUAL_ID, &visual);
                glXGetFBConfigAttrib(display_, configs[j], GLX_DOUBLEBUFFER, &doubleBuffer);
                doubleBuffered = doubleBuffered ||
                                 (static_cast<VisualID>(visual) == info->visualid && doubleBuffer);
            }
            if (!doubleBuffered && info->c_class == TrueColor)
                found = *info;
            XFree(info);
        }
        XFree(configs);
        return found;
    }

    static XvfbServer* server_;
    TempConfigHome configHome_;  // the saver reads default settings, never the user's
    Display* display_ = nullptr;
    Window root_ = None;
};

XvfbServer* SaverOnX::server_ = nullptr;

// ---- Full screen ---------------------------------------------------------------------------

struct EndingInput {
    const char* name;
    std::vector<std::string> xdotool;
};

void PrintTo(const EndingInput& input, std::ostream* out) {
    *out << input.name;
}

class FullScreen : public SaverOnX, public testing::WithParamInterface<EndingInput> {
  protected:
    // Starts /s and checks that it covers the screen, grabs input, hides the cursor and draws
    // the scene.
    std::unique_ptr<ChildProcess> startFullScreen() {
        auto saver = startSaver({"/s"});
        const auto window = topLevelWindow([&](Window w) {
            const XWindowAttributes a = attributesOf(w);
            return a.override_redirect && a.x == 0 && a.y == 0 && a.width == screenWidth &&
                   a.height == screenHeight;
        });
        EXPECT_TRUE(window) << "no full-screen window";
        EXPECT_TRUE(eventually([&] { return framesShown() > 0; }, signDeadline))
            << "no frame shown";
        EXPECT_TRUE(showsScene(root_)) << "no scene shown";
        EXPECT_TRUE(grabbedBySomeoneElse());
        EXPECT_TRUE(cursorHidden());
        return saver;
    }
};

TEST_P(FullScreen, InputEndsIt) {
    auto saver = startFullScreen();
    xdotool(GetParam().xdotool);
    const auto sent = Clock::now();
    EXPECT_EQ(saver->waitForExit(within(1s)), 0) << saver->errorOutput();
    EXPECT_LE(Clock::now() - sent, within(1s));
    EXPECT_EQ(saver->errorOutput(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, FullScreen,
    testing::Values(EndingInput{"Key", {"key", "space"}}, EndingInput{"Button", {"click", "1"}},
                    EndingInput{"Motion", {"mousemove_relative", "--", "40", "-30"}}),
    [](const testing::TestParamInfo<EndingInput>& info) { return info.param.name; });

TEST_F(FullScreen, KeepsRunningWithoutInputOrWithJitter) {
    auto saver = startFullScreen();
    EXPECT_TRUE(showsMoreFrames(20)) << saver->errorOutput();
    EXPECT_TRUE(saver->running());
    xdotool({"mousemove_relative", "--", "3", "-4"});
    xdotool({"mousemove_relative", "--", "-6", "8"});  // 3 and 4 pixels the other way
    EXPECT_TRUE(showsMoreFrames()) << saver->errorOutput();
    EXPECT_TRUE(saver->running());
    xdotool({"key", "Escape"});
    EXPECT_EQ(saver->waitForExit(within(1s)), 0);
}

// ---- Preview -------------------------------------------------------------------------------

TEST_F(SaverOnX, PreviewFillsItsWindowIgnoresInputAndEndsWithIt) {
    const Window preview = createWindow(320, 240);
    auto saver = startSaver({"/p", std::to_string(preview)});  // decimal, as Windows passes it

    std::vector<Window> children;
    ASSERT_TRUE(
        eventually([&] { return !(children = childrenOf(preview)).empty(); }, signDeadline));
    ASSERT_EQ(children.size(), 1u);
    const XWindowAttributes child = attributesOf(children[0]);
    EXPECT_EQ(child.x, 0);
    EXPECT_EQ(child.y, 0);
    EXPECT_EQ(child.width, 320);
    EXPECT_EQ(child.height, 240);
    EXPECT_TRUE(showsScene(preview));

    xdotool({"mousemove", "160", "120"});
    xdotool({"click", "1"});
    xdotool({"mousemove_relative", "--", "50", "50"});
    xdotool({"key", "space"});
    EXPECT_TRUE(showsMoreFrames()) << saver->errorOutput();
    EXPECT_TRUE(saver->running());

    XDestroyWindow(display_, preview);
    XSync(display_, False);
    const auto destroyed = Clock::now();
    EXPECT_EQ(saver->waitForExit(within(1s)), 0);
    EXPECT_LE(Clock::now() - destroyed, within(1s));
    EXPECT_EQ(saver->errorOutput(), "");  // a vanished parent is no error
}

// A preview, or a window given with -window-id, that grows is filled again: the child the
// saver draws in takes the new size, and the view follows it.
TEST_F(SaverOnX, ThePictureFollowsItsWindowsSize) {
    const struct {
        const char* name;
        const char* option;
        std::size_t children;  // the preview is drawn in a child, the host window directly
    } cases[] = {{"preview", "/p", 1}, {"window id", "-window-id", 0}};
    constexpr int oldWidth = 400, oldHeight = 300, newWidth = 640, newHeight = 480;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Window host = createWindow(oldWidth, oldHeight);
        auto saver = startSaver({c.option, hexId(host)});
        ASSERT_TRUE(showsScene(host)) << saver->errorOutput();
        XResizeWindow(display_, host, newWidth, newHeight);
        XSync(display_, False);

        ASSERT_EQ(childrenOf(host).size(), c.children);
        for (const Window child : childrenOf(host)) {
            EXPECT_TRUE(eventually(
                [&] {
                    const XWindowAttributes a = attributesOf(child);
                    return a.x == 0 && a.y == 0 && a.width == newWidth && a.height == newHeight;
                },
                signDeadline));
        }
        // The old picture was at most 400 pixels wide, in a child at the top left or in the
        // viewport at the bottom left; the new one reaches the columns to the right of it.
        const auto litBeyondTheOldView = [&] {
            Screenshot shot = takeScreenshot(displayName(), host);
            for (std::size_t i = 0; i < shot.pixels.size(); ++i) {
                if (static_cast<int>(i % static_cast<std::size_t>(shot.width)) < oldWidth)
                    shot.pixels[i] = {};
            }
            return shot.litColouredPixels();
        };
        EXPECT_TRUE(
            eventually([&] { return litBeyondTheOldView() >= litPixelsOfAScene; }, signDeadline));
        EXPECT_TRUE(saver->running());
        saver->signal(SIGTERM);
        EXPECT_EQ(saver->waitForExit(within(2s)), 0);
        EXPECT_EQ(saver->errorOutput(), "");
        XDestroyWindow(display_, host);
    }
}

// Savers started at the same moment must not show the same scene.
TEST_F(SaverOnX, SaversStartedTogetherShowDifferentScenes) {
    const Window left = createWindow(200, 150);
    const Window right = createWindow(200, 150);
    XMoveWindow(display_, right, 300, 0);
    XSync(display_, False);
    auto first = startSaver({"/p", std::to_string(left)});
    auto second = startSaver({"/p", std::to_string(right)});
    ASSERT_TRUE(showsScene(left));
    ASSERT_TRUE(showsScene(right));
    const Screenshot a = takeScreenshot(displayName(), left);
    const Screenshot b = takeScreenshot(displayName(), right);
    int litInOneOnly = 0;
    int litInEither = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i) {
        const bool litA = a.pixels[i].red + a.pixels[i].green + a.pixels[i].blue > 96;
        const bool litB = b.pixels[i].red + b.pixels[i].green + b.pixels[i].blue > 96;
        litInEither += litA || litB;
        litInOneOnly += litA != litB;
    }
    EXPECT_GT(litInOneOnly, litInEither / 2);
}

// ---- XScreenSaver's modes ------------------------------------------------------------------

struct HostCase {
    const char* name;
    std::vector<std::string> args;  // the window id "{window}" is filled in
    bool namedInEnvironment;        // the window is given in XSCREENSAVER_WINDOW
    bool singleBufferedVisual;      // the window cannot carry the saver's OpenGL
    bool rootWindow;                // no window is given: the saver draws on the root window
    int stopSignal;
};

void PrintTo(const HostCase& c, std::ostream* out) {
    *out << c.name;
}

class HostWindow : public SaverOnX, public testing::WithParamInterface<HostCase> {};

TEST_P(HostWindow, DrawsThereAndEndsOnSignal) {
    const HostCase& c = GetParam();
    Window host = root_;
    if (!c.rootWindow) {
        if (c.singleBufferedVisual) {
            const auto visual = visualWithoutDoubleBuffering();
            ASSERT_TRUE(visual) << "the server has no single-buffered visual";
            host = createWindow(300, 200, visual->visual, visual->depth);
        } else {
            host = createWindow(300, 200);
        }
    }
    std::vector<std::string> args = c.args;
    for (std::string& arg : args) {
        if (arg == "{window}")
            arg = hexId(host);
    }
    auto saver =
        startSaver(args, {{"XSCREENSAVER_WINDOW", c.namedInEnvironment ? hexId(host) : ""}});
    EXPECT_TRUE(showsScene(host)) << saver->errorOutput();
    if (!c.rootWindow) {
        // Drawn on directly when it can be, else through a child that fills it.
        const std::vector<Window> children = childrenOf(host);
        ASSERT_EQ(children.size(), c.singleBufferedVisual ? 1u : 0u);
        if (c.singleBufferedVisual) {
            EXPECT_EQ(attributesOf(children[0]).width, 300);
            EXPECT_EQ(attributesOf(children[0]).height, 200);
        }
    }
    xdotool({"key", "space"});
    xdotool({"click", "1"});
    EXPECT_TRUE(showsMoreFrames()) << saver->errorOutput();
    EXPECT_TRUE(saver->running());

    saver->signal(c.stopSignal);
    const auto signalled = Clock::now();
    EXPECT_EQ(saver->waitForExit(within(1s)), 0);
    EXPECT_LE(Clock::now() - signalled, within(1s));
    EXPECT_EQ(saver->errorOutput(), "");
    if (!c.rootWindow) {
        EXPECT_TRUE(childrenOf(host).empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Modes, HostWindow,
    testing::Values(
        HostCase{"RootNamedByXScreenSaver", {"-root"}, true, false, false, SIGTERM},
        HostCase{"RootWindow", {"-root"}, false, false, true, SIGTERM},
        HostCase{"WindowId", {"-window-id", "{window}"}, false, false, false, SIGINT},
        HostCase{"WindowWithoutOpenGL", {"-window-id", "{window}"}, false, true, false, SIGTERM}),
    [](const testing::TestParamInfo<HostCase>& info) { return info.param.name; });

// ---- A window of its own -------------------------------------------------------------------

struct ClosingWay {
    const char* name;
    std::function<void(Display*, Window)> close;
};

void PrintTo(const ClosingWay& way, std::ostream* out) {
    *out << way.name;
}

class OwnWindow : public SaverOnX, public testing::WithParamInterface<ClosingWay> {};

TEST_P(OwnWindow, ShowsTheSceneUntilClosed) {
    auto saver = startSaver({"-window"});
    const auto window = ownWindow();
    ASSERT_TRUE(window);
    const XWindowAttributes attributes = attributesOf(*window);
    EXPECT_EQ(attributes.width, 800);
    EXPECT_EQ(attributes.height, 600);
    XSizeHints hints = {};
    long supplied = 0;
    ASSERT_TRUE(XGetWMNormalHints(display_, *window, &hints, &supplied));
    EXPECT_EQ(hints.min_width, 800);
    EXPECT_EQ(hints.max_width, 800);
    EXPECT_EQ(hints.min_height, 600);
    EXPECT_EQ(hints.max_height, 600);
    EXPECT_TRUE(showsScene(*window));

    // The mouse does not close it.
    xdotool({"mousemove", "400", "300"});
    xdotool({"click", "1"});
    xdotool({"mousemove_relative", "--", "80", "80"});
    EXPECT_TRUE(showsMoreFrames()) << saver->errorOutput();
    ASSERT_TRUE(saver->running());

    GetParam().close(display_, *window);
    EXPECT_EQ(saver->waitForExit(within(1s)), 0);
    EXPECT_EQ(saver->errorOutput(), "");
}

TEST_F(SaverOnX, OwnWindowTellsTheWindowManagerWhatItIs) {
    auto saver = startSaver({"-window"});
    const auto window = ownWindow();
    ASSERT_TRUE(window);
    ChildProcess xprop({"xprop", "-id", hexId(*window)}, server_->environment());
    ASSERT_EQ(xprop.waitForExit(signDeadline), 0) << xprop.errorOutput();
    char host[256] = {};
    ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
    const std::string properties = xprop.output();
    const std::string expected[] = {
        "WM_NAME(STRING) = \"Glowmites\"\n",
        "WM_ICON_NAME(STRING) = \"Glowmites\"\n",
        "_NET_WM_NAME(UTF8_STRING) = \"Glowmites\"\n",
        "_NET_WM_ICON_NAME(UTF8_STRING) = \"Glowmites\"\n",
        "WM_CLASS(STRING) = \"glowmites\", \"Glowmites\"\n",
        "_NET_WM_PID(CARDINAL) = " + std::to_string(saver->pid()) + "\n",
        "WM_CLIENT_MACHINE(STRING) = \"" + std::string(host) + "\"\n",
        "Client accepts input or input focus: True\n",
        "WM_PROTOCOLS(ATOM): protocols  WM_DELETE_WINDOW\n",
    };
    for (const std::string& line : expected)
        EXPECT_NE(properties.find(line), std::string::npos) << line << "in:\n" << properties;
    saver->signal(SIGTERM);
    EXPECT_EQ(saver->waitForExit(within(2s)), 0);
}

void pressKey(Display* display, Window window) {
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    XSync(display, False);
    ASSERT_EQ(runCommand({"xdotool", "key", "q"}, {{"DISPLAY", DisplayString(display)}}), 0);
}

// What a window manager sends when the user closes the window.
void closeByWindowManager(Display* display, Window window) {
    Atom* protocols = nullptr;
    int count = 0;
    const Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    bool offered = false;
    if (XGetWMProtocols(display, window, &protocols, &count)) {
        for (int i = 0; i < count; ++i)
            offered = offered || protocols[i] == deleteWindow;
        XFree(protocols);
    }
    ASSERT_TRUE(offered);
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(deleteWindow);
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XSync(display, False);
}

INSTANTIATE_TEST_SUITE_P(Closing, OwnWindow,
                         testing::Values(ClosingWay{"Key", pressKey},
                                         ClosingWay{"WindowManager", closeByWindowManager}),
                         [](const testing::TestParamInfo<ClosingWay>& info) {
                             return info.param.name;
                         });

// ---- Stored settings -----------------------------------------------------------------------

// Frames drawn on `window` in `period`, counted as the server sees them: each frame's picture
// reaches the window as damage.
int framesDrawnOn(Display* display, Window window, std::chrono::milliseconds period) {
    int eventBase = 0, errorBase = 0;
    if (!XDamageQueryExtension(display, &eventBase, &errorBase))
        return -1;
    const Damage damage = XDamageCreate(display, window, XDamageReportNonEmpty);
    XSync(display, False);
    int frames = 0;
    const auto end = Clock::now() + period;
    while (Clock::now() < end) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == eventBase + XDamageNotify) {
                ++frames;
                XDamageSubtract(display, damage, None, None);
            }
        }
        std::this_thread::sleep_for(2ms);
    }
    XDamageDestroy(display, damage);
    XSync(display, False);
    return frames;
}

TEST_F(SaverOnX, TheRunUsesTheStoredFrameRate) {
    const struct {
        const char* stored;  // the registry's fps line, or none
        int fewest, most;    // frames in two seconds
    } cases[] = {{nullptr, 24, 48}, {"\"fps\"=dword:00000005\r\n", 7, 14}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "default");
        configHome_.writeRegistry(
            std::string("REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Glowmites\\2.0]\r\n") +
            (c.stored ? c.stored : ""));
        const Window host = createWindow(200, 150);
        auto saver = startSaver({"/p", hexId(host)});
        ASSERT_TRUE(showsScene(host)) << saver->errorOutput();
        const int frames = framesDrawnOn(display_, host, 2s);
        std::printf("%s: %d frames in 2 s\n", c.stored ? "fps 5" : "default", frames);
        EXPECT_GE(frames, c.fewest);
        EXPECT_LE(frames, c.most);
        saver->signal(SIGTERM);
        EXPECT_EQ(saver->waitForExit(within(2s)), 0);
        XDestroyWindow(display_, host);
    }
}

// ---- The scene's clock -------------------------------------------------------------------

// The angle in radians by which the camera turned from frame a to frame b.
double turnBetween(const CameraFrame& a, const CameraFrame& b) {
    const auto at = [](const CameraFrame& f, int row, int column) {
        return f.rotation[3 * column + row];
    };
    // a's rotation transposed times b's: the turn that takes a to b.
    double d[3][3] = {};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            for (int k = 0; k < 3; ++k)
                d[i][j] += at(a, k, i) * at(b, k, j);
        }
    }
    const double sine = std::hypot(d[2][1] - d[1][2], d[0][2] - d[2][0], d[1][0] - d[0][1]) / 2;
    const double cosine = (d[0][0] + d[1][1] + d[2][2] - 1) / 2;
    return std::atan2(sine, cosine);
}

// While its window is unmapped or fully covered the saver draws no frame, and once the window
// shows again it draws on.
TEST_F(SaverOnX, DrawsNothingWhileItsWindowIsNotShown) {
    const std::string log = configHome_.path() + "/camera.log";
    const Window host = createWindow(160, 120);
    auto saver = startSaver({"/p", hexId(host)}, cameraProbeLoggingTo(log));
    const auto framesLogged = [&] { return readCameraLog(log).size(); };
    const auto drawsOn = [&] {
        const std::size_t before = framesLogged();
        return eventually([&] { return framesLogged() > before; }, signDeadline);
    };
    // A frame under way when the window went may still come; then none.
    const auto holdsStill = [&](std::chrono::milliseconds period) {
        const std::size_t before = framesLogged();
        std::this_thread::sleep_for(period);
        return framesLogged() == before;
    };
    ASSERT_TRUE(drawsOn()) << saver->errorOutput();
    Window cover = None;
    const struct {
        const char* name;
        std::function<void()> hide, show;
    } ways[] = {
        {"unmapped", [&] { XUnmapWindow(display_, host); }, [&] { XMapWindow(display_, host); }},
        {"covered", [&] { cover = createWindow(320, 240); },
         [&] { XDestroyWindow(display_, cover); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        way.hide();
        XSync(display_, False);
        EXPECT_TRUE(eventually([&] { return holdsStill(300ms); }, signDeadline));
        EXPECT_TRUE(holdsStill(1s));
        way.show();
        XSync(display_, False);
        EXPECT_TRUE(drawsOn()) << saver->errorOutput();
    }
    saver->signal(SIGTERM);
    EXPECT_EQ(saver->waitForExit(within(2s)), 0);
}

TEST_F(SaverOnX, AFrameStepsTheSceneByTheTimeSinceThePreviousOneUpToATenthOfASecond) {
    // Every event is matrix mode, whose camera turns 0.7 radians per second stepped, so each
    // frame's turn tells how far it stepped. A tick that comes late because the saver was
    // stopped steps by the time that passed, well beyond the 20 ms period; one after a long
    // stop steps by a tenth of a second, not by the whole stop.
    constexpr double turnPerSecond = 0.7;
    constexpr double period = 0.02;
    StoredValues values = {{"fps", 50}, {"minmites", 10}, {"maxmites", 10}};
    for (int key = 0; key < 8; ++key)
        values.emplace_back("smode" + std::to_string(key), key == 5 ? 1 : 0);
    configHome_.writeRegistry(registryFileWith(values));
    const std::string log = configHome_.path() + "/camera.log";
    const Window host = createWindow(160, 120);
    // A preview, which reads the stored settings (-window-id takes only its command line).
    auto saver = startSaver({"/p", hexId(host)}, cameraProbeLoggingTo(log));
    const auto turning = [&](const std::vector<CameraFrame>& frames, std::size_t i) {
        return i >= 1 && i < frames.size() && turnBetween(frames[i - 1], frames[i]) > 1e-6;
    };
    // The first event comes 10 to 20 s into the scene.
    const auto deadline = Clock::now() + within(90s);
    const struct {
        const char* name;
        std::chrono::milliseconds stop;
    } stops[] = {{"a late tick", 70ms}, {"a tick after a long stop", 600ms}};
    for (const auto& stop : stops) {
        SCOPED_TRACE(stop.name);
        bool measured = false;
        while (!measured) {
            ASSERT_LT(Clock::now(), deadline) << "no turning camera to measure by";
            ASSERT_TRUE(saver->running()) << saver->errorOutput();
            std::vector<CameraFrame> frames = readCameraLog(log);
            if (!turning(frames, frames.size() - 1)) {
                std::this_thread::sleep_for(50ms);
                continue;
            }
            saver->signal(SIGSTOP);
            std::this_thread::sleep_for(stop.stop);
            const double resumed =
                std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
            saver->signal(SIGCONT);
            // The first frame cleared after the stop, and the one after it.
            std::size_t after = 0;
            eventually(
                [&] {
                    frames = readCameraLog(log);
                    for (after = 1; after < frames.size(); ++after) {
                        if (frames[after].clearedAt > resumed)
                            break;
                    }
                    return after + 1 < frames.size();
                },
                signDeadline);
            ASSERT_LT(after + 1, frames.size()) << "no frames after the stop";
            // Matrix mode may have ended (or paused) around the stop, or the stop may have
            // come between the previous frame's clear and its measurement, so that the
            // previous frame took it; then try again.
            if (!turning(frames, after - 1) || !turning(frames, after) ||
                turnBetween(frames[after - 2], frames[after - 1]) / turnPerSecond > 2.5 * period)
                continue;
            const double passed = frames[after].clearedAt - frames[after - 1].clearedAt;
            const double stepped = turnBetween(frames[after - 1], frames[after]) / turnPerSecond;
            std::printf("%s: %.3f s passed, the scene stepped %.3f s\n", stop.name, passed,
                        stepped);
            EXPECT_GT(passed, std::chrono::duration<double>(stop.stop).count());
            EXPECT_NEAR(stepped, std::min(passed, 0.1), 0.01);
            EXPECT_GT(stepped, 2.5 * period);
            measured = true;
        }
    }
    saver->signal(SIGTERM);
    EXPECT_EQ(saver->waitForExit(within(2s)), 0);
    XDestroyWindow(display_, host);
}

// ---- A server that does not answer ----------------------------------------------------------

// Stops the X server for as long as it lives, so that its clients wait unanswered.
class StoppedServer {
  public:
    explicit StoppedServer(XvfbServer& server) : server_(server) { server_.signal(SIGSTOP); }
    ~StoppedServer() { server_.signal(SIGCONT); }
    StoppedServer(const StoppedServer&) = delete;
    StoppedServer& operator=(const StoppedServer&) = delete;

  private:
    XvfbServer& server_;
};

// A daemon that ends its saver with a signal relies on it going at once, even while the saver
// waits inside Xlib or GLX on a server that does not answer.
TEST_F(SaverOnX, AStopSignalEndsTheSaverAtOnceWhileTheServerIsStopped) {
    const struct {
        const char* mode;
        int stopSignal;
    } cases[] = {{"-root", SIGTERM}, {"-window", SIGINT}, {"-window", SIGTERM}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + strsignal(c.stopSignal));
        const std::string log = configHome_.path() + "/frames.log";
        std::filesystem::remove(log);
        auto saver = startSaver({c.mode}, cameraProbeLoggingTo(log));
        ASSERT_TRUE(framesLoggedWithin(log, 3, signDeadline)) << saver->errorOutput();
        const StoppedServer stopped(*server_);
        ASSERT_TRUE(framesStopWithin(log, signDeadline));
        const auto sent = Clock::now();
        saver->signal(c.stopSignal);
        EXPECT_EQ(saver->waitForExit(within(5s)), 0);
        EXPECT_LE(Clock::now() - sent, within(1s));
        EXPECT_EQ(saver->errorOutput(), "");
    }
}

// A frame that took long because the server or the saver itself was stopped is no sign of slow
// drawing: the default scene's Tails stay whole, and nothing is said of them.
TEST_F(SaverOnX, PausesOfTheServerOrTheSaverAreNotTakenForSlowDrawing) {
    const std::string log = configHome_.path() + "/frames.log";
    // On one rasteriser thread a frame fills more of its period, so that more of the stops
    // fall within one rather than between two.
    ChildProcess::Environment environment = cameraProbeLoggingTo(log);
    environment.emplace_back("LP_NUM_THREADS", "0");
    auto saver = startSaver({"-root"}, environment);
    // Enough frames after a pause for a cut to show: the user is told after 20 shortened ones.
    const auto drawsOn = [&] {
        return framesLoggedWithin(log, readCameraLog(log).size() + 100, signDeadline);
    };
    ASSERT_TRUE(drawsOn()) << saver->errorOutput();
    {
        const StoppedServer stopped(*server_);
        ASSERT_TRUE(framesStopWithin(log, signDeadline));
        std::this_thread::sleep_for(5s);
    }
    ASSERT_TRUE(drawsOn()) << saver->errorOutput();
    // Stopped three times, so that one stop at least is likely to fall within a frame.
    for (int stop = 0; stop < 3; ++stop) {
        saver->signal(SIGSTOP);
        std::this_thread::sleep_for(3s);
        saver->signal(SIGCONT);
        ASSERT_TRUE(drawsOn()) << saver->errorOutput();
    }
    saver->signal(SIGTERM);
    EXPECT_EQ(saver->waitForExit(within(2s)), 0);
    EXPECT_EQ(saver->errorOutput(), "");
}

// ---- Settings that multiply ----------------------------------------------------------------

// The host sees input and signals only between frames, so each frame's work must stay bounded
// whatever the settings and however fast the machine draws: on a 1920x1080 screen with one
// rasteriser thread, every frame takes at most a second, and a key still ends /s, and SIGTERM
// -root, within a second.
class CombinedSettings : public SaverOnX, public testing::WithParamInterface<SettingsCombination> {
  protected:
    static void SetUpTestSuite() { startServer(1920, 1080); }

    void expectAKeyOrSigtermEndsTheSaverWithinASecond(const ChildProcess::Environment& threads) {
        configHome_.writeRegistry(registryFileWith(GetParam().values));
        constexpr long memoryLimitKiB = 1024 * 1024;
        const struct {
            const char* mode;
            bool byKey;
        } ways[] = {{"/s", true}, {"-root", false}};
        for (const auto& way : ways) {
            SCOPED_TRACE(way.mode);
            // XScreenSaver gives -root its settings on the command line.
            std::vector<std::string> args = {way.mode};
            if (!way.byKey)
                for (const std::string& option : optionsWith(GetParam().values))
                    args.push_back(option);
            const std::string log = configHome_.path() + "/frames.log";
            std::filesystem::remove(log);
            ChildProcess::Environment logged = cameraProbeLoggingTo(log);
            logged.insert(logged.end(), threads.begin(), threads.end());
            auto saver = startSaver(args, logged);
            std::this_thread::sleep_for(2500ms);  // long enough for the Tails to grow full
            ASSERT_TRUE(saver->running()) << saver->errorOutput();
            const auto sent = Clock::now();
            if (way.byKey) {
                xdotool({"key", "space"});
            } else {
                saver->signal(SIGTERM);
            }
            EXPECT_EQ(saver->waitForExit(within(5s)), 0);
            const auto took = std::chrono::duration<double>(Clock::now() - sent);
            EXPECT_LE(took, within(1s));
            EXPECT_LT(saver->peakResidentKiB().value_or(0), memoryLimitKiB);
            const std::vector<CameraFrame> frames = readCameraLog(log);
            ASSERT_FALSE(frames.empty());
            double slowest = 0;
            for (const CameraFrame& frame : frames)
                slowest = std::max(slowest, frame.swappedAt - frame.clearedAt);
            EXPECT_LE(slowest, std::chrono::duration<double>(within(1s)).count());
            std::printf(
                "%s %s: %zu frames, the slowest %.3f s; ended %.3f s after the %s, "
                "peak %ld MiB\n",
                GetParam().name, way.mode, frames.size(), slowest, took.count(),
                way.byKey ? "key" : "signal", saver->peakResidentKiB().value_or(0) / 1024);
        }
    }
};

TEST_P(CombinedSettings, AKeyOrSigtermEndsTheSaverWithinASecond) {
    // One rasteriser thread, so that the frame's whole work is the saver's.
    expectAKeyOrSigtermEndsTheSaverWithinASecond({{"LP_NUM_THREADS", "0"}});
}

INSTANTIATE_TEST_SUITE_P(Combined, CombinedSettings, testing::ValuesIn(hostileCombinations()),
                         [](const testing::TestParamInfo<SettingsCombination>& info) {
                             return std::string(info.param.name);
                         });

// The same on a 4K screen, whose frames have four times the pixels of a 1080-line one to fill,
// with the rasteriser's threads as a user has them.
class CombinedSettingsOn4K : public CombinedSettings {
  protected:
    static void SetUpTestSuite() { startServer(3840, 2160); }
};

TEST_P(CombinedSettingsOn4K, AKeyOrSigtermEndsTheSaverWithinASecond) {
    expectAKeyOrSigtermEndsTheSaverWithinASecond({{"LP_NUM_THREADS", ""}});
}

INSTANTIATE_TEST_SUITE_P(Combined, CombinedSettingsOn4K, testing::ValuesIn(hostileCombinations()),
                         [](const testing::TestParamInfo<SettingsCombination>& info) {
                             return std::string(info.param.name);
                         });

// Tails longer than the machine draws in a frame's time are shortened, and the user is told why,
// once. (At the defaults nothing is said: the runs above expect no output at all.)
TEST_F(SaverOnX, TailsTheMachineCannotDrawInTimeAreShortenedAndTheUserIsTold) {
    const std::string told =
        "glowmites: this machine cannot draw Tails this long within 0.3 s a "
        "frame; they are shortened to what it can\n";
    const auto heaviest = optionsWith(hostileCombinations().front().values);
    std::vector<std::string> args = {"-root"};
    args.insert(args.end(), heaviest.begin(), heaviest.end());
    auto saver = startSaver(args, {{"LP_NUM_THREADS", "0"}});
    EXPECT_TRUE(eventually([&] { return saver->errorOutput() == told; }, within(20s)))
        << saver->errorOutput();
    saver->signal(SIGTERM);
    EXPECT_EQ(saver->waitForExit(within(2s)), 0);
    EXPECT_EQ(saver->errorOutput(), told);
}

TEST_F(SaverOnX, AWindowGrownPastWhatOpenGLDrawsEndsTheRunWithAMessage) {
    auto saver = startSaver({"-window"});
    const auto window = ownWindow();
    ASSERT_TRUE(window);
    ASSERT_TRUE(showsScene(*window));
    xdotool({"windowsize", hexId(*window), "32767", "32767"});
    EXPECT_EQ(saver->waitForExit(signDeadline), 1);
    EXPECT_NE(saver->errorOutput().find("the window has grown to 32767x32767 pixels, beyond"),
              std::string::npos)
        << saver->errorOutput();
    EXPECT_LT(saver->peakResidentKiB().value_or(0), 1024 * 1024);
}

// ---- What the saver reads before it draws -------------------------------------------------

// The threads Mesa's software rasteriser runs in process `pid`.
int rasteriserThreads(pid_t pid) {
    int count = 0;
    const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
    for (const auto& task : std::filesystem::directory_iterator(tasks)) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        if (std::getline(comm, name) && name.starts_with("llvmpipe"))
            ++count;
    }
    return count;
}

class SaverOnA4KScreen : public SaverOnX {
  protected:
    static void SetUpTestSuite() { startServer(3840, 2160); }
};

// The settings are read once, so a broken file is reported once, and the rasteriser's threads
// suit the window drawn, not the screen: an 800 x 600 window of the default scene takes none of
// their own, where the screen would take one per processor.
TEST_F(SaverOnA4KScreen, ReadsTheSettingsOnceAndSuitsTheThreadsToItsOwnWindow) {
    const TempConfigHome config;
    config.writeRegistry("not a registry file\r\n");
    auto saver = startSaver({"-window"}, {{"LP_NUM_THREADS", ""}});
    const auto window = ownWindow();
    ASSERT_TRUE(window);
    EXPECT_TRUE(showsScene(*window));
    EXPECT_EQ(rasteriserThreads(saver->pid()), 0);
    saver->signal(SIGTERM);
    EXPECT_EQ(saver->waitForExit(within(1s)), 0);
    EXPECT_EQ(saver->errorOutput(), "glowmites: ignoring " + config.registryFile() +
                                        " (line 1: the first line is not REGEDIT4 or Windows "
                                        "Registry Editor Version 5.00); the settings keep their "
                                        "defaults\n");
}

// ---- Runs that cannot start ----------------------------------------------------------------

TEST_F(SaverOnX, RunsThatCannotStartSayWhy) {
    const struct {
        std::vector<std::string> args;
        ChildProcess::Environment environment;
        int status;
        const char* says;
    } cases[] = {
        {{"/x"}, {}, 2, "unknown option \"/x\""},
        {{"/p", "abc"}, {}, 2, "\"abc\" is not a window id"},
        {{"-root", "extra"}, {}, 2, "unexpected argument \"extra\""},
        {{"/p", "0x3ffffff"}, {}, 1, "no window 0x3ffffff"},
        {{"-window-id", "67108862"}, {}, 1, "no window 0x3fffffe"},
        {{"-root"},
         {{"XSCREENSAVER_WINDOW", "junk\x1b[2J"}},
         1,
         "XSCREENSAVER_WINDOW=\"junk\\e[2J\" is not a window id\n"},
    };
    for (const auto& c : cases) {
        auto saver = startSaver(c.args, c.environment);
        EXPECT_EQ(saver->waitForExit(signDeadline), c.status) << c.args[0];
        EXPECT_NE(saver->errorOutput().find(c.says), std::string::npos)
            << c.args[0] << ": " << saver->errorOutput();
    }
}

TEST_F(SaverOnX, AnInputOnlyWindowCannotBeDrawnOn) {
    XSetWindowAttributes attributes = {};
    const Window inputOnly = XCreateWindow(display_, root_, 0, 0, 200, 100, 0, 0, InputOnly,
                                           CopyFromParent, 0, &attributes);
    XMapWindow(display_, inputOnly);
    XSync(display_, False);
    const std::string id = hexId(inputOnly);
    const struct {
        std::vector<std::string> args;
        ChildProcess::Environment environment;
    } cases[] = {
        {{"-window-id", id}, {}},
        {{"/p", std::to_string(inputOnly)}, {}},
        {{"-root"}, {{"XSCREENSAVER_WINDOW", id}}},
    };
    for (const auto& c : cases) {
        auto saver = startSaver(c.args, c.environment);
        EXPECT_EQ(saver->waitForExit(signDeadline), 1) << c.args[0];
        EXPECT_NE(saver->errorOutput().find("window " + id + " is an input-only window"),
                  std::string::npos)
            << c.args[0] << ": " << saver->errorOutput();
    }
}

TEST(SaverWithoutX, SaysWhyItCannotStart) {
    TempConfigHome configHome;
    XvfbServer withoutGlx("320x240x24", {"-extension", "GLX"});
    const struct {
        std::string display;
        const char* says;
    } cases[] = {
        {"", "DISPLAY is not set"},
        {withoutGlx.display(), "no OpenGL (GLX)"},
    };
    for (const auto& c : cases) {
        ChildProcess saver({GLOWMITES_PROGRAM, "/s"}, {{"DISPLAY", c.display}});
        EXPECT_EQ(saver.waitForExit(signDeadline), 1);
        EXPECT_NE(saver.errorOutput().find(c.says), std::string::npos) << saver.errorOutput();
    }
}

TEST(SaverWithoutX, PasswordChangeIsTheSystems) {
    ChildProcess saver({GLOWMITES_PROGRAM, "/a"}, {{"DISPLAY", ""}});
    EXPECT_EQ(saver.waitForExit(signDeadline), 0);
    EXPECT_NE(saver.output().find("password"), std::string::npos);
}

}  // namespace
