// The saver when its host fails it: the preview parent destroyed while frames are drawn, the X
// server gone, SIGTERM while it starts. It must end with exit status 0 or 1 and a clear message
// (none when it was asked to go), never by a signal and never by hanging.

#include <gtest/gtest.h>  // before Xlib, whose None and Bool macros it cannot take

#include <X11/Xlib.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/child_process.h"
#include "support/deadlines.h"
#include "support/eventually.h"
#include "support/screenshot.h"
#include "support/temp_config.h"
#include "support/xvfb.h"

namespace {

using namespace std::chrono_literals;

// Enough glowing pixels to be the scene rather than a stray one.
constexpr int litPixelsOfAScene = 50;
// Frames as often as the saver's timer allows, so that they follow one another closely.
const std::string fastFramesRegistry =
    "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Glowmites\\2.0]\r\n\"fps\"=dword:000003e8\r\n";

// Whether the process has a handler of its own for `signal`.
bool catchesSignal(pid_t pid, int signal) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("SigCgt:"))
            return (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1) & 1) != 0;
    }
    return false;
}

std::mt19937& randomSource() {
    static std::mt19937 random = [] {
        const unsigned seed = std::random_device{}();
        std::printf("random delays from seed %u\n", seed);
        return std::mt19937(seed);
    }();
    return random;
}

std::chrono::milliseconds randomDelay(std::chrono::milliseconds longest) {
    std::uniform_int_distribution<long> milliseconds(0, longest.count());
    return std::chrono::milliseconds(milliseconds(randomSource()));
}

// A client connection of the test's own to a server.
class TestClient {
  public:
    explicit TestClient(const XvfbServer& server)
        : server_(server), display_(XOpenDisplay(server.display().c_str())) {
        if (!display_)
            throw std::runtime_error("cannot open " + server.display());
    }
    ~TestClient() { close(); }
    TestClient(const TestClient&) = delete;
    TestClient& operator=(const TestClient&) = delete;

    // Before the server goes, or the test's own Xlib would end the test. The windows stay.
    void close() {
        if (display_) {
            XSetCloseDownMode(display_, RetainPermanent);
            XCloseDisplay(display_);
        }
        display_ = nullptr;
    }

    Window createWindow(int width, int height) {
        XSetWindowAttributes attributes = {};
        const Window window =
            XCreateWindow(display_, DefaultRootWindow(display_), 0, 0, width, height, 0,
                          CopyFromParent, InputOutput, CopyFromParent, CWBackPixel, &attributes);
        XMapWindow(display_, window);
        XSync(display_, False);
        return window;
    }
    void destroyWindow(Window window) {
        XDestroyWindow(display_, window);
        XSync(display_, False);
    }
    Window root() const { return DefaultRootWindow(display_); }
    // The mapped top-level windows, none of which the test made.
    std::vector<Window> mappedWindowsOfOthers() {
        Window rootReturn, parent;
        Window* children = nullptr;
        unsigned count = 0;
        std::vector<Window> mapped;
        if (XQueryTree(display_, root(), &rootReturn, &parent, &children, &count)) {
            for (unsigned i = 0; i < count; ++i) {
                XWindowAttributes attributes = {};
                if (XGetWindowAttributes(display_, children[i], &attributes) &&
                    attributes.map_state == IsViewable)
                    mapped.push_back(children[i]);
            }
            XFree(children);
        }
        return mapped;
    }

    bool showsScene(Window window, std::chrono::milliseconds timeout) {
        return eventually(
            [&] {
                return takeScreenshot(server_.display(), window).litColouredPixels() >=
                       litPixelsOfAScene;
            },
            timeout, 5ms);
    }

  private:
    const XvfbServer& server_;
    Display* display_;
};

// `environment` with the library keeper loaded into the saver, so that the leak check can
// tell its GL driver's allocations from its own.
ChildProcess::Environment keepingLibraries(ChildProcess::Environment environment) {
    environment.insert(environment.end(), {{"LD_PRELOAD", GLOWMITES_LIBRARY_KEEPER},
                                           {"ASAN_OPTIONS", "verify_asan_link_order=0"}});
    return environment;
}

std::unique_ptr<ChildProcess> startSaver(const XvfbServer& server,
                                         const std::vector<std::string>& args) {
    std::vector<std::string> argv = {GLOWMITES_PROGRAM};
    argv.insert(argv.end(), args.begin(), args.end());
    return std::make_unique<ChildProcess>(argv, keepingLibraries(server.environment()));
}

// The saver's arguments with "{window}" replaced by `window`.
std::vector<std::string> withWindow(std::vector<std::string> args, Window window) {
    for (std::string& arg : args) {
        if (arg == "{window}")
            arg = std::to_string(window);
    }
    return args;
}

struct SaverRun {
    const char* name;
    std::vector<std::string> args;  // "{window}" is a window of the test's
};

const SaverRun saverRuns[] = {
    {"FullScreen", {"/s"}},
    {"Preview", {"/p", "{window}"}},
    // Run as XScreenSaver runs it, it takes its settings from the command line alone.
    {"HostWindow", {"-window-id", "{window}", "-frame-rate", "1000"}},
    {"OwnWindow", {"-window"}},
};

TEST(HostFaults, PreviewParentDestroyedWhileFramesAreDrawnEndsSilently) {
    TempConfigHome config;
    config.writeRegistry(fastFramesRegistry);
    XvfbServer server("1024x768x24");
    TestClient client(server);
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const Window preview = client.createWindow(800, 600);
        auto saver = startSaver(server, {"/p", std::to_string(preview)});
        ASSERT_TRUE(client.showsScene(preview, signDeadline)) << saver->errorOutput();
        std::this_thread::sleep_for(randomDelay(100ms));
        client.destroyWindow(preview);
        EXPECT_EQ(saver->waitForExit(2s), 0);
        EXPECT_EQ(saver->errorOutput(), "");
    }
}

TEST(HostFaults, XServerGoneEndsWithAMessage) {
    TempConfigHome config;
    config.writeRegistry(fastFramesRegistry);
    for (const SaverRun& run : saverRuns) {
        SCOPED_TRACE(run.name);
        XvfbServer server("640x480x24");
        TestClient client(server);
        const Window host = client.createWindow(320, 240);
        auto saver = startSaver(server, withWindow(run.args, host));
        ASSERT_TRUE(client.showsScene(client.root(), signDeadline)) << saver->errorOutput();
        client.close();
        std::this_thread::sleep_for(randomDelay(100ms));
        server.kill();
        EXPECT_EQ(saver->waitForExit(signDeadline), 1);
        EXPECT_EQ(saver->errorOutput(), "glowmites: lost the connection to the X display\n");
    }
}

TEST(HostFaults, SigtermWhileStartingEndsQuietly) {
    TempConfigHome config;
    XvfbServer server("640x480x24");
    TestClient client(server);
    for (int round = 0; round < 5; ++round) {
        for (const SaverRun& run : saverRuns) {
            SCOPED_TRACE(std::string(run.name) + " round " + std::to_string(round));
            const Window host = client.createWindow(320, 240);
            auto saver = startSaver(server, withWindow(run.args, host));
            // From the moment the saver takes the signal, through its start-up and first frames.
            ASSERT_TRUE(eventually([&] { return catchesSignal(saver->pid(), SIGTERM); }, 5s, 5ms))
                << saver->errorOutput();
            std::this_thread::sleep_for(randomDelay(300ms));
            saver->signal(SIGTERM);
            EXPECT_EQ(saver->waitForExit(2s), 0);
            EXPECT_EQ(saver->errorOutput(), "");
            client.destroyWindow(host);
        }
    }
}

// An X server that takes connections and never answers: the display :N whose socket it holds.
class SilentServer {
  public:
    SilentServer() {
        // Linux clients try the abstract socket first; a display with a lock file is Xvfb's.
        for (int number = 4000; number < 4100 && fd_ < 0; ++number) {
            if (std::filesystem::exists("/tmp/.X" + std::to_string(number) + "-lock"))
                continue;
            const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un address = {};
            address.sun_family = AF_UNIX;
            const std::string name = "/tmp/.X11-unix/X" + std::to_string(number);
            std::memcpy(address.sun_path + 1, name.data(), name.size());
            const auto length =
                static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
            if (bind(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0 &&
                listen(fd, 4) == 0) {
                fd_ = fd;
                // Appended: GCC 12 at -O3 reports a false -Wrestrict for ":" + std::string.
                display_ = ':';
                display_ += std::to_string(number);
            } else {
                ::close(fd);
            }
        }
        if (fd_ < 0)
            throw std::runtime_error("no free display for a silent server");
    }
    ~SilentServer() {
        for (const int client : clients_)
            ::close(client);
        ::close(fd_);
    }
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;

    const std::string& display() const { return display_; }
    // Takes the next connection, waiting up to `timeout`; true when one came.
    bool accept(std::chrono::milliseconds timeout) {
        pollfd waiting = {fd_, POLLIN, 0};
        if (poll(&waiting, 1, static_cast<int>(timeout.count())) != 1)
            return false;
        const int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            return false;
        clients_.push_back(client);
        return true;
    }

  private:
    int fd_ = -1;
    std::string display_;
    std::vector<int> clients_;
};

TEST(HostFaults, SigtermWhileTheServerDoesNotAnswerEndsQuietly) {
    TempConfigHome config;
    SilentServer server;
    ChildProcess saver({GLOWMITES_PROGRAM, "-window"},
                       keepingLibraries({{"DISPLAY", server.display()}}));
    ASSERT_TRUE(server.accept(signDeadline)) << saver.errorOutput();
    std::this_thread::sleep_for(200ms);
    ASSERT_TRUE(saver.running());  // still waiting for the server's answer
    saver.signal(SIGTERM);
    EXPECT_EQ(saver.waitForExit(2s), 0);
    EXPECT_EQ(saver.errorOutput(), "");
}

TEST(HostFaults, StartedWithoutStandardDescriptorsItStillRunsUntilAsked) {
    // fps 0 makes the saver say so on stderr at once; with stderr closed that message must
    // not reach whatever the saver opened next.
    TempConfigHome config;
    config.writeRegistry(
        "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Glowmites\\2.0]\r\n"
        "\"fps\"=dword:00000000\r\n");
    XvfbServer server("640x480x24");
    TestClient client(server);
    const std::string saverProgram = GLOWMITES_PROGRAM;
    ChildProcess saver({"/bin/sh", "-c", "exec 0<&- 1>&- 2>&- \"$0\" -root", saverProgram},
                       keepingLibraries(server.environment()));
    EXPECT_TRUE(client.showsScene(client.root(), signDeadline));
    std::this_thread::sleep_for(300ms);
    ASSERT_TRUE(saver.running());
    saver.signal(SIGTERM);
    EXPECT_EQ(saver.waitForExit(2s), 0);
}

// Each run writes to stderr at once: about a frame rate it cannot use, about a settings file it
// cannot read. With the reader of its output gone (`| head` ended, a dead logger), those writes
// are dropped and it draws on until asked to stop.
TEST(HostFaults, AGoneOutputReaderStopsNothing) {
    const struct {
        const char* name;
        std::vector<std::string> args;
        std::string registry;
    } cases[] = {
        {"FrameRateZero", {"-root", "-frame-rate", "0"}, ""},
        {"CorruptSettings", {"/s"}, "not a registry file\r\n"},  // -root reads no file
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempConfigHome config;
        if (!c.registry.empty())
            config.writeRegistry(c.registry);
        XvfbServer server("640x480x24");
        TestClient client(server);
        std::vector<std::string> argv = {GLOWMITES_PROGRAM};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        ChildProcessOptions options;
        options.readersGone = true;
        ChildProcess saver(argv, keepingLibraries(server.environment()), options);
        EXPECT_TRUE(client.showsScene(client.root(), signDeadline));
        ASSERT_TRUE(saver.running());
        saver.signal(SIGTERM);
        EXPECT_EQ(saver.waitForExit(2s), 0);
    }
}

// The settings dialog says on stderr that it cannot use the file, and still opens.
TEST(HostFaults, AGoneOutputReaderStillLetsTheDialogOpen) {
    TempConfigHome config;
    config.writeRegistry("not a registry file\r\n");
    XvfbServer server("640x480x24");
    TestClient client(server);
    ChildProcessOptions options;
    options.readersGone = true;
    ChildProcess dialog({GLOWMITES_PROGRAM, "/c"}, keepingLibraries(server.environment()), options);
    EXPECT_TRUE(eventually([&] { return !client.mappedWindowsOfOthers().empty(); }, signDeadline));
    EXPECT_TRUE(dialog.running());
}

// The lines of `errors` that are the saver's own, not those of Mesa's GL loader.
std::vector<std::string> ownLines(const std::string& errors) {
    std::vector<std::string> lines;
    std::size_t begin = 0;
    for (std::size_t end; (end = errors.find('\n', begin)) != std::string::npos; begin = end + 1) {
        if (errors.compare(begin, 5, "libGL") != 0)
            lines.push_back(errors.substr(begin, end - begin));
    }
    if (begin < errors.size())
        lines.push_back(errors.substr(begin));
    return lines;
}

TEST(HostFaults, WithoutUsableOpenGLItSaysSoInOneLineAndRunsUntilAsked) {
    // Xvfb offers no indirect OpenGL, so a saver asked for it, or one whose driver cannot be
    // loaded (Mesa then falls back to indirect), gets no context at all. Its GLX requests then
    // fail on the server; those errors must not add to the one line.
    const struct {
        const char* why;
        ChildProcess::Environment environment;
    } failures[] = {
        {"indirect", {{"LIBGL_ALWAYS_INDIRECT", "1"}}},
        {"no driver", {{"LIBGL_DRIVERS_PATH", "/nonexistent"}}},
    };
    const std::string said =
        "glowmites: no usable OpenGL for the saver window; it runs on without a picture";
    TempConfigHome config;
    config.writeRegistry(fastFramesRegistry);
    XvfbServer server("640x480x24");
    TestClient client(server);
    // The runs of one failure side by side; only one full-screen saver can grab the input.
    for (const auto& failure : failures) {
        ChildProcess::Environment environment = keepingLibraries(server.environment());
        environment.insert(environment.end(), failure.environment.begin(),
                           failure.environment.end());
        std::vector<std::unique_ptr<ChildProcess>> savers;
        for (const SaverRun& run : saverRuns) {
            std::vector<std::string> argv = {GLOWMITES_PROGRAM};
            for (const std::string& arg : withWindow(run.args, client.createWindow(320, 240)))
                argv.push_back(arg);
            savers.push_back(std::make_unique<ChildProcess>(argv, environment));
        }
        for (auto& saver : savers) {
            ASSERT_TRUE(eventually(
                [&] { return saver->errorOutput().find(said) != std::string::npos; }, signDeadline))
                << saver->errorOutput();
        }
        std::this_thread::sleep_for(500ms);  // many frames, each swap refused by the server
        for (std::size_t i = 0; i < savers.size(); ++i) {
            SCOPED_TRACE(std::string(failure.why) + ", " + saverRuns[i].name);
            ChildProcess& saver = *savers[i];
            ASSERT_TRUE(saver.running()) << saver.errorOutput();
            saver.signal(SIGTERM);
            EXPECT_EQ(saver.waitForExit(2s), 0);
            EXPECT_EQ(ownLines(saver.errorOutput()), std::vector<std::string>{said})
                << saver.errorOutput();
        }
    }
}

}  // namespace
