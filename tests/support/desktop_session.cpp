/*
 * Runs a compositor in a private session folder, starts the saver in it, and reports what the
 * outputs show. The constructor settles the output sizes, starts the desktop with the method for
 * its kind, and waits until a plain backdrop window is up. Those methods fill in the socket and
 * bus addresses as they become known, and command() hands them to each program started later, so
 * their order matters. Frames are counted from a log that a preloaded probe writes, and pictures
 * come from each desktop's own screenshot route. Input goes line by line to a helper process that
 * confirms each one.
 */
#include "support/desktop_session.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "support/compositor_picture.h"
#include "support/deadlines.h"
#include "support/eventually.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The share of a picture that must be plain black. The scene's light and its glow's fringes
// cover up to about half an output (close Tails on a large one); the grey window behind a
// surface that let it through would leave none black.
constexpr double blackShare = 0.25;

bool isBlack(const Rgb& p) {
    return p.red == 0 && p.green == 0 && p.blue == 0;
}

}  // namespace

bool DesktopPicture::opaqueOnBlack() const {
    // Of a 1280x720 picture, which has 921600 pixels, at least 230400 must be exactly black. An
    // empty picture fails, although all_of would hold for its empty alpha.
    const auto black = std::count_if(shot.pixels.begin(), shot.pixels.end(), isBlack);
    return !shot.pixels.empty() &&
           std::all_of(alpha.begin(), alpha.end(), [](std::uint8_t a) { return a == 255; }) &&
           static_cast<double>(black) >= blackShare * static_cast<double>(shot.pixels.size());
}

std::string DesktopPicture::describe() const {
    const auto black = std::count_if(shot.pixels.begin(), shot.pixels.end(), isBlack);
    const auto seeThrough =
        std::count_if(alpha.begin(), alpha.end(), [](std::uint8_t a) { return a != 255; });
    // Such as the tests' backdrop, or a desktop's own panels, seen through or past the saver.
    const auto grey = std::count_if(shot.pixels.begin(), shot.pixels.end(), [](const Rgb& p) {
        // Black has equal channels too, and is left out here because it is counted on its own.
        return !isBlack(p) && p.red == p.green && p.green == p.blue;
    });
    std::ostringstream out;
    out << shot.width << "x" << shot.height << ": " << black << " black pixels, " << grey
        << " grey, " << seeThrough << " not opaque, " << shot.litColouredPixels() << " lit";
    return out.str();
}

DesktopSession::DesktopSession(Desktop desktop, int outputs, const DesktopSession* nestedIn,
                               double scale)
    : desktop_(desktop) {
    // Both checks come before anything is started, so a wrong combination leaves no process
    // behind.
    if (nestedIn && (desktop != Desktop::Cage || nestedIn->desktop_ != Desktop::Sway))
        throw std::logic_error("only cage runs nested, and only in sway");
    if (scale != 1 && desktop != Desktop::KWin)
        throw std::logic_error("only KWin's outputs are scaled");
    if (nestedIn) {
        // A nested cage takes its outputs from windows that the outer sway makes full screen, so
        // they have the outer output's size.
        outputWidth_ = nestedIn->outputWidth_;
        outputHeight_ = nestedIn->outputHeight_;
    } else if (desktop == Desktop::Cage) {
        outputWidth_ = 1280;
        outputHeight_ = 720;
    }
    // From here on the sizes are in physical pixels: an output 1000 wide at scale 1.5 counts as
    // 1500. startKWin divides by the scale again.
    outputWidth_ = static_cast<int>(std::lround(outputWidth_ * scale));
    outputHeight_ = static_cast<int>(std::lround(outputHeight_ * scale));
    // In cage one surface spans all outputs: two of 1280 make it 2560 wide. Elsewhere each surface
    // covers one output. framesPerSurface compares frames with this width.
    surfaceWidth_ = desktop == Desktop::Cage ? outputs * outputWidth_ : outputWidth_;
    frameLog_ = folder_.runtimeDir() + "/frames.log";
    // Added before any server starts, as cage launches the backdrop itself and the others are run
    // by their bare names.
    for (const char* program : {GLOWMITES_PROGRAM, GLOWMITES_TEST_DESKTOP_BUS,
                                GLOWMITES_TEST_KWIN_INPUT, GLOWMITES_TEST_BACKDROP})
        folder_.addProgram(program);
    folder_.addProgram(GLOWMITES_FRAME_PROBE, "frame-probe.so");
    if (desktop_ == Desktop::KWin)
        startKWin(outputs, scale);
    else if (desktop_ == Desktop::Weston)
        startWeston(outputs);
    else if (desktop_ == Desktop::GnomeShell)
        startGnomeShell(outputs);
    else if (desktop_ == Desktop::Cage)
        startCage(outputs, nestedIn);
    else
        startSway(outputs);
    // cage's one program is the backdrop.
    if (desktop_ != Desktop::Cage)
        backdrop_ = start({"glowmites-test-backdrop"});
    // Under cage the backdrop writes to the output it inherits from cage, so its "shown" line
    // turns up in the server's output.
    ChildProcess& shower = backdrop_ ? *backdrop_ : *server_;
    if (!shower.waitForLine("shown", 60s))
        throw std::runtime_error("the backdrop window is not shown: " + shower.errorOutput());
}

DesktopSession::~DesktopSession() {
    // Clients go before the compositor they are connected to, and the buses last, as the
    // compositor still uses them. Each reset kills the program and waits for it.
    input_.reset();
    backdrop_.reset();
    server_.reset();
    buses_.clear();
}

std::vector<std::string> DesktopSession::command(const std::vector<std::string>& argv) const {
    // Built anew for each call from what is known at that moment. An address still empty is not
    // assigned, so a server started before its socket is set is not told to connect to itself.
    std::vector<std::string> assignments;
    if (!socket_.empty())
        assignments.push_back("WAYLAND_DISPLAY=" + socket_);
    if (!sessionBus_.empty())
        assignments.push_back("DBUS_SESSION_BUS_ADDRESS=" + sessionBus_);
    if (!systemBus_.empty())
        assignments.push_back("DBUS_SYSTEM_BUS_ADDRESS=" + systemBus_);
    if (!swaySocket_.empty())
        assignments.push_back("SWAYSOCK=" + swaySocket_);
    return folder_.command({"DISPLAY", "XSCREENSAVER_WINDOW", "WAYLAND_DISPLAY",
                            "DBUS_SESSION_BUS_ADDRESS", "DBUS_SYSTEM_BUS_ADDRESS"},
                           assignments, argv);
}

std::unique_ptr<ChildProcess> DesktopSession::start(const std::vector<std::string>& argv) const {
    ChildProcessOptions options;
    // The label comes from the first word of the command, not from the session wrapper that
    // command() puts in front. For the saver, which is run through env, it is "env".
    options.label = fs::path(argv[0]).filename();
    return std::make_unique<ChildProcess>(command(argv), ChildProcess::Environment{}, options);
}

// The desktop `name` as `argv` runs it (with what it starts, in a process group of its own).
void DesktopSession::startServer(const std::string& name, const std::vector<std::string>& argv) {
    ChildProcessOptions options;
    options.label = name;
    // Compositors start programs of their own. The group lets the destructor kill them together
    // with the server.
    options.ownProcessGroup = true;
    server_ = std::make_unique<ChildProcess>(command(argv), ChildProcess::Environment{}, options);
}

// What `method` of `object` at `destination` on the session bus answers, as gdbus prints it.
std::string DesktopSession::busCall(const std::string& destination, const std::string& object,
                                    const std::string& method,
                                    const std::vector<std::string>& args) const {
    std::vector<std::string> argv = {"gdbus",         "call", "--session", "--dest", destination,
                                     "--object-path", object, "--method",  method};
    argv.insert(argv.end(), args.begin(), args.end());
    ChildProcess call(command(argv));
    // The result is not checked: a call that fails or takes too long just gives output without the
    // word the caller looks for. Callers that poll therefore try again.
    call.waitForExit(signDeadline);
    return call.output();
}

// A private bus daemon, once it listens on `socket`.
std::unique_ptr<ChildProcess> DesktopSession::startBus(const std::string& socket) const {
    auto bus = start(
        {"dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=unix:path=" + socket});
    // The socket file is the sign that clients can be pointed at the bus. Callers store the
    // address only after this returns.
    if (!eventually([&] { return fs::exists(socket); }, signDeadline))
        throw std::runtime_error("the bus daemon did not start: " + bus->errorOutput());
    return bus;
}

void DesktopSession::startKWin(int outputs, double scale) {
    // The bus comes first, since KWin offers its screenshot interface there and gets the address
    // through command().
    buses_.push_back(startBus(folder_.runtimeDir() + "/bus"));
    sessionBus_ = "unix:path=" + folder_.runtimeDir() + "/bus";
    // A plain copy: the installed binary carries a file capability that a container may refuse
    // to run.
    const std::string kwin = folder_.addProgram("/usr/bin/kwin_wayland");
    const std::string socket = "glowmites-kwin";
    startServer(
        "kwin_wayland",
        {"env", "KWIN_WAYLAND_NO_PERMISSION_CHECKS=1", "KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1",
         kwin, "--virtual", "--width", std::to_string(std::lround(outputWidth() / scale)),
         "--height", std::to_string(std::lround(outputHeight() / scale)), "--scale",
         std::to_string(scale), "--output-count", std::to_string(outputs), "--no-lockscreen",
         "--no-global-shortcuts", "--no-kactivities", "--socket", socket});
    // Set only after the start, as command() would otherwise give KWin its own socket as
    // WAYLAND_DISPLAY.
    socket_ = socket;
    for (int i = 0; i < outputs; ++i)
        outputNames_.push_back("Virtual-" + std::to_string(i));
    const bool started = eventually(
        [&] {
            // The socket alone does not show that KWin can take pictures. A successful picture of
            // the last output shows that the outputs exist and the screenshot interface answers.
            return fs::exists(folder_.runtimeDir() + "/" + socket_) &&
                   runCommand(command(
                       {"glowmites-test-desktop-bus", "kwin-picture", outputNames_.back()})) == 0;
        },
        signDeadline, 100ms);
    if (!started)
        throw std::runtime_error("kwin_wayland did not start: " + server_->errorOutput());
    // Its fake devices stay while the tool runs, so the saver finds them when it starts.
    input_ = start({"glowmites-test-kwin-input"});
    // Waiting for "ready" keeps a test from starting the saver or sending keys before the devices
    // exist.
    if (!input_->waitForLine("ready", signDeadline))
        throw std::runtime_error("KWin has no fake input: " + input_->errorOutput());
}

void DesktopSession::startGnomeShell(int outputs) {
    buses_.push_back(startBus(folder_.runtimeDir() + "/bus"));
    // gnome-shell gets a system bus of its own besides the session bus, so it does not reach for
    // the machine's.
    buses_.push_back(startBus(folder_.runtimeDir() + "/system_bus"));
    sessionBus_ = "unix:path=" + folder_.runtimeDir() + "/bus";
    systemBus_ = "unix:path=" + folder_.runtimeDir() + "/system_bus";
    const std::string socket = "glowmites-gnome";
    // Its settings from a file of the session's own: no animations, which fade and zoom a new
    // window in over what lies behind it, and no banners, which it shows over full-screen windows
    // (a session without GNOME's display manager starts with one).
    const std::string settings = folder_.configHome() + "/glib-2.0/settings";
    fs::create_directories(settings);
    // The stream is a temporary, closed at the end of this statement, so the settings are on disk
    // before gnome-shell starts and reads them.
    std::ofstream(settings + "/keyfile") << "[org/gnome/desktop/interface]\n"
                                         << "enable-animations=false\n"
                                         << "[org/gnome/desktop/notifications]\n"
                                         << "show-banners=false\n";
    std::vector<std::string> argv = {
        "env",      "GSETTINGS_BACKEND=keyfile", "gnome-shell", "--headless", "--wayland",
        "--no-x11", "--wayland-display",         socket};
    for (int i = 0; i < outputs; ++i) {
        // One option for each output, for example "--virtual-monitor" "1920x1080". picture()
        // relies on them lying side by side from the left.
        argv.insert(argv.end(), {"--virtual-monitor", std::to_string(outputWidth()) + "x" +
                                                          std::to_string(outputHeight())});
    }
    startServer("gnome-shell", argv);
    socket_ = socket;
    const auto owned = [&](const std::string& name) {
        // gdbus prints the answer as "(true,)" or "(false,)". A failed call prints neither to its
        // output and counts as not owned.
        return busCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                       "org.freedesktop.DBus.NameHasOwner", {name})
                   .find("true") != std::string::npos;
    };
    if (!eventually([&] { return owned("org.gnome.Shell.Screenshot"); }, 60s, 200ms))
        throw std::runtime_error("gnome-shell did not start: " + server_->errorOutput());
    // It starts in the overview; Escape leaves it.
    input_ = start({"glowmites-test-desktop-bus", "gnome-input"});
    // Only a clear "false" counts as having left. An empty answer from a failed call is taken as
    // still in the overview, so the loop below goes on.
    const auto inOverview = [&] {
        return busCall("org.gnome.Shell", "/org/gnome/Shell", "org.freedesktop.DBus.Properties.Get",
                       {"org.gnome.Shell", "OverviewActive"})
                   .find("false") == std::string::npos;
    };
    // An Escape sent too early may have no effect, so it is sent again after each two seconds in
    // which the overview stayed. The outer wait needs no pause of its own, as the inner one
    // already takes the time.
    const bool left = eventually(
        [&] {
            inject("key Escape");
            return eventually([&] { return !inOverview(); }, 2s, 100ms);
        },
        signDeadline, 0ms);
    if (!left)
        throw std::runtime_error("gnome-shell stays in its overview: " + input_->errorOutput());
    // These are just the indexes as text: picture() finds a GNOME output by its area, not by name.
    for (int i = 0; i < outputs; ++i)
        outputNames_.push_back(std::to_string(i));
}

void DesktopSession::startCage(int outputs, const DesktopSession* nestedIn) {
    // WLR_LIBINPUT_NO_DEVICES lets wlroots start without any input device, and the pixman renderer
    // draws in software, so no GPU is needed.
    std::vector<std::string> argv = {"env", "WLR_LIBINPUT_NO_DEVICES=1", "WLR_RENDERER=pixman"};
    if (nestedIn) {
        // libwayland accepts an absolute path here, which is needed because the outer socket lies
        // in the other session's runtime folder. env sets it after the session's own variables, so
        // it applies to cage.
        argv.insert(
            argv.end(),
            {"WLR_BACKENDS=wayland", "WLR_WL_OUTPUTS=" + std::to_string(outputs),
             "WAYLAND_DISPLAY=" + nestedIn->folder_.runtimeDir() + "/" + nestedIn->socket_});
    } else {
        argv.insert(argv.end(),
                    {"WLR_BACKENDS=headless", "WLR_HEADLESS_OUTPUTS=" + std::to_string(outputs)});
    }
    argv.insert(argv.end(), {"cage", "--", "glowmites-test-backdrop"});
    startServer("cage", argv);
    waitForSocket();
    // Its windows would stay behind the outer session's full-screen backdrop, unshown. sway
    // never lays out a window mapped behind a full-screen one, so that cage's output there would
    // keep its own first size: each is made full screen in turn, once all are mapped.
    const std::string criteria = "[pid=" + std::to_string(server_->pid()) + "]";
    // cage has one window in sway for each output. The criteria match all windows of its pid, so
    // running the command below before the last is mapped would miss that one.
    if (nestedIn && !eventually([&] { return nestedIn->windowsOf(server_->pid()) == outputs; },
                                signDeadline, 50ms))
        throw std::runtime_error("the nested cage maps no window for each output: " +
                                 server_->errorOutput());
    if (nestedIn && !eventually(
                        [&] {
                            return runCommand(nestedIn->command(
                                       {"swaymsg", criteria, "fullscreen", "enable"})) == 0;
                        },
                        signDeadline, 50ms))
        throw std::runtime_error("the nested cage shows no window: " + server_->errorOutput());
}

int DesktopSession::windowsOf(pid_t pid) const {
    const auto tree = start({"swaymsg", "-r", "-t", "get_tree"});
    // A failed query counts as no windows, so the polling caller asks again.
    if (tree->waitForExit(within(10s)) != 0)
        return 0;
    // Each window of the tree has a "pid": N member.
    const std::string json = tree->output();
    const std::string key = "\"pid\":";
    int windows = 0;
    for (std::size_t at = json.find(key); at != std::string::npos; at = json.find(key, at + 1)) {
        const std::size_t number = json.find_first_not_of(' ', at + key.size());
        if (number == std::string::npos)
            break;
        const std::size_t end = json.find_first_not_of("0123456789", number);
        // The whole run of digits is compared: for pid 421, an entry of 4210 does not match. The
        // comparison adds 1 or 0. A value without digits, such as null, has `end` equal to
        // `number` and adds nothing.
        windows += end != number && json.compare(number, end - number, std::to_string(pid)) == 0;
    }
    return windows;
}

int DesktopSession::swaymsg(const std::vector<std::string>& args) const {
    std::vector<std::string> argv = {"swaymsg"};
    argv.insert(argv.end(), args.begin(), args.end());
    // Returns swaymsg's own exit status, and throws if it does not finish within runCommand's
    // limit.
    return runCommand(command(argv));
}

void DesktopSession::closeWindowsOf(const DesktopSession& nested, bool onlyTheShownOne) const {
    const std::string pid = "pid=" + std::to_string(nested.server_->pid());
    const std::string criteria = "[" + pid + "]";
    if (!onlyTheShownOne) {
        // The criteria select every window of the nested compositor, so one kill closes them all.
        if (runCommand(command({"swaymsg", criteria, "kill"})) != 0)
            throw std::runtime_error("sway closed no window of " + nested.server_->label());
        return;
    }
    // Both conditions must hold: the window has the focus and belongs to the nested compositor. If
    // another program's window has it, that one is left alone.
    if (runCommand(command({"swaymsg", "[" + pid + " con_id=__focused__]", "kill"})) != 0)
        throw std::runtime_error("sway closed no shown window of " + nested.server_->label());
    // The remaining windows would otherwise stay hidden behind the full-screen backdrop, as when
    // cage starts.
    if (runCommand(command({"swaymsg", criteria, "fullscreen", "enable"})) != 0)
        throw std::runtime_error("sway shows no other window of " + nested.server_->label());
}

void DesktopSession::startSway(int outputs) {
    std::ostringstream config;
    config << "xwayland disable\n";
    for (int i = 0; i < outputs; ++i) {
        // sway numbers its headless outputs from 1. They lie in a row without gaps: at a width of
        // 1920, HEADLESS-2 starts at x = 1920. The closing 0 is the y position.
        config << "output HEADLESS-" << i + 1 << " mode " << outputWidth() << "x" << outputHeight()
               << " position " << i * outputWidth() << " 0\n";
    }
    const std::string configFile = folder_.writeFile("sway.config", config.str());
    startServer("sway",
                {"env", "WLR_BACKENDS=headless", "WLR_HEADLESS_OUTPUTS=" + std::to_string(outputs),
                 "WLR_LIBINPUT_NO_DEVICES=1", "WLR_RENDERER=pixman", "sway", "-c", configFile});
    waitForSocket();
    if (!eventually(
            [&] {
                // The rest of the socket's name is not known beforehand, so it is found by its
                // beginning. The assignment inside the condition keeps the name found, and an
                // empty one means not yet.
                return !(swaySocket_ = entryStartingWith(folder_.runtimeDir(), "sway-ipc."))
                            .empty();
            },
            signDeadline, 50ms))
        throw std::runtime_error("sway has no IPC socket: " + server_->errorOutput());
    // Until here this was a bare file name. SWAYSOCK needs the full path, and swaymsg cannot be
    // used before it is set.
    swaySocket_ = folder_.runtimeDir() + "/" + swaySocket_;
    for (int i = 1; i <= outputs; ++i)
        outputNames_.push_back("HEADLESS-" + std::to_string(i));
}

void DesktopSession::startWeston(int outputs) {
    if (outputs != 1)
        throw std::logic_error("headless weston has one output");
    // --debug offers the screenshooter the pictures are taken with.
    startServer("weston", {"weston", "--backend=headless-backend.so", "--use-pixman", "--debug",
                           "--socket=wayland-1", "--width=" + std::to_string(outputWidth()),
                           "--height=" + std::to_string(outputHeight())});
    waitForSocket();
    outputNames_.push_back("headless");
}

// For the compositors whose socket is found by its usual prefix. KWin and gnome-shell are given
// names of their own and do not come through here. Besides waiting, it fills in socket_, so later
// programs can connect.
void DesktopSession::waitForSocket() {
    if (!eventually(
            [&] {
                return !(socket_ = entryStartingWith(folder_.runtimeDir(), "wayland-")).empty();
            },
            signDeadline, 50ms))
        throw std::runtime_error(server_->label() + " did not start: " + server_->errorOutput());
}

void DesktopSession::inject(const std::string& line) const {
    // Lines must go one at a time, each confirmed before the next is written, or the count below
    // would no longer tell which line a "done" belongs to.
    input_->writeLine(line);
    // One "done" per line, in order.
    if (!eventually(
            [&] {
                const std::string out = input_->output();
                std::size_t count = 0;
                for (std::size_t at = out.find("done"); at != std::string::npos;
                     at = out.find("done", at + 1))
                    ++count;
                // The helper's whole output is counted again each time. After two accepted lines
                // inputsTaken_ is 2, so the third waits until there are three.
                return count > inputsTaken_;
            },
            signDeadline))
        throw std::runtime_error("the desktop took no \"" + line + "\": " + input_->errorOutput());
    ++inputsTaken_;
}

std::unique_ptr<ChildProcess> DesktopSession::startSaver(
    const std::vector<std::string>& args) const {
    std::error_code ignored;
    // The old log goes first, so that the frames counted later are this run's alone. A log that is
    // not there is no error.
    fs::remove(frameLog_, ignored);
    // env sets the preload for the saver only, not for the wrapper that command() may put in
    // front. AddressSanitizer stops a program when another library is loaded ahead of its runtime,
    // as the probe is. The ASAN_OPTIONS entry turns that check off, and has no effect on a build
    // without it.
    std::vector<std::string> argv = {"env", "LD_PRELOAD=" + folder_.bin() + "/frame-probe.so",
                                     "GLOWMITES_FRAME_LOG=" + frameLog_,
                                     "ASAN_OPTIONS=verify_asan_link_order=0",
                                     folder_.bin() + "/glowmites"};
    argv.insert(argv.end(), args.begin(), args.end());
    return start(argv);
}

std::map<std::string, int> DesktopSession::framesPerSurface() const {
    std::map<std::string, int> counts;
    for (const ShownFrame& frame : frames()) {
        // Frames of another size, such as those drawn before a surface has its final one, are left
        // out. For cage with two outputs of 1280x720 only frames of 2560x720 count.
        if (frame.width == surfaceWidth_ && frame.height == outputHeight())
            ++counts[frame.surface];
    }
    return counts;
}

bool DesktopSession::waitForFrames(int surfaces, int frames,
                                   std::chrono::milliseconds timeout) const {
    return eventually(
        [&] {
            const auto counts = framesPerSurface();
            // The number of surfaces is tested as well, since all_of holds for an empty map and
            // would report success before any frame was shown. More surfaces than asked for are
            // accepted, but each of them needs its share of frames.
            return static_cast<int>(counts.size()) >= surfaces &&
                   std::all_of(counts.begin(), counts.end(),
                               [&](const auto& count) { return count.second >= frames; });
        },
        timeout, 50ms);
}

DesktopPicture DesktopSession::picture(int index) const {
    std::vector<std::string> argv;
    if (desktop_ == Desktop::KWin)
        argv = {"glowmites-test-desktop-bus", "kwin-picture", outputNames_.at(index)};
    else if (desktop_ == Desktop::GnomeShell)
        argv = {"glowmites-test-desktop-bus",          "gnome-picture",
                std::to_string(index * outputWidth()), "0",
                std::to_string(outputWidth()),         std::to_string(outputHeight())};
    else if (desktop_ == Desktop::Weston)
        return westonPicture();
    else if (desktop_ == Desktop::Cage)  // which lays its outputs out in an order of its own
        argv = {"grim",
                "-t",
                "ppm",
                "-g",
                std::to_string(index * outputWidth()) + ",0 " + std::to_string(outputWidth()) +
                    "x" + std::to_string(outputHeight()),
                "-"};
    else
        argv = {"grim", "-t", "ppm", "-o", outputNames_.at(index), "-"};
    ChildProcess shooter(command(argv));
    if (shooter.waitForExit(signDeadline) != 0)
        throw std::runtime_error(argv[0] + " took no picture: " + shooter.errorOutput());
    // The picture's bytes went through the output file unchanged, because start options that drop
    // carriage returns are off by default. Dropping any would shift the pixels.
    CompositorPicture picture = parseNetpbm(shooter.output());
    return {std::move(picture.shot), std::move(picture.alpha)};
}

DesktopPicture DesktopSession::westonPicture() const {
    CompositorPicture picture =
        westonScreenshot(folder_.home() + "/shots",
                         [&](const std::vector<std::string>& argv) { return command(argv); });
    return {std::move(picture.shot), std::move(picture.alpha)};
}

void DesktopSession::pressKey() const {
    if (!takesInput())
        throw std::logic_error("this desktop takes no injected input");
    // The two helpers read different lines: KWin's takes a bare "key", while GNOME's needs the
    // name of a key after it.
    inject(desktop_ == Desktop::KWin ? "key" : "key a");
}

void DesktopSession::click() const {
    if (!takesInput())
        throw std::logic_error("this desktop takes no injected input");
    // A pointer that was not over the saver yet comes in with a 1-pixel nudge first.
    inject("move 1 0");
    // inject returns only once the move is confirmed, so the click cannot overtake it.
    inject("click");
}
