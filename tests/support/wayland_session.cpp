/*
 * Runs a compositor as a child process in a session folder, then starts the saver, tools and
 * queries as further children whose command lines all pass through command(). The constructor
 * fills socket_ and swaySocket_ by polling the runtime folder, and command() hands them on once
 * they are set, so the same method serves the server before they exist and its clients afterwards.
 * Each saver start goes through saverEnvironment(), which replaces the settings and the frame log
 * that frames() reads, so those belong to the latest start only.
 */
#include "support/wayland_session.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "support/compositor_picture.h"
#include "support/deadlines.h"
#include "support/eventually.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

WaylandSession::WaylandSession(Compositor compositor, const std::vector<std::string>& swayConfig,
                               int outputs, const WaylandSession* nestedIn)
    : compositor_(compositor) {
    program_ = folder_.addProgram(GLOWMITES_PROGRAM);
    pointerTool_ = folder_.addProgram(GLOWMITES_TEST_POINTER);
    frameProbe_ = folder_.addProgram(GLOWMITES_FRAME_PROBE, "glowmites-frame-probe.so");
    libraryKeeper_ = folder_.addProgram(GLOWMITES_LIBRARY_KEEPER, "glowmites-library-keeper.so");
    frameLog_ = folder_.home() + "/frames.log";

    std::vector<std::string> argv;
    ChildProcess::Environment environment;
    if (compositor_ == Compositor::Sway) {
        std::string config = "xwayland disable\n";
        for (const std::string& line : swayConfig)
            config += line + "\n";
        argv = {"sway", "-c", folder_.writeFile("sway.config", config)};
        environment = {{"WLR_LIBINPUT_NO_DEVICES", "1"}, {"WLR_RENDERER", "pixman"}};
        if (nestedIn) {
            // The nested sway has a runtime folder of its own, so a bare socket name would be
            // looked up there; libwayland also takes an absolute path, which leads to the outer
            // session's socket.
            environment.insert(
                environment.end(),
                {{"WLR_BACKENDS", "wayland"},
                 {"WLR_WL_OUTPUTS", std::to_string(outputs)},
                 {"WAYLAND_DISPLAY", nestedIn->folder_.runtimeDir() + "/" + nestedIn->socket_}});
        } else {
            environment.insert(
                environment.end(),
                {{"WLR_BACKENDS", "headless"}, {"WLR_HEADLESS_OUTPUTS", std::to_string(outputs)}});
        }
    } else {
        // --debug offers the screenshooter the tests take pictures with.
        argv = {"weston",
                "--backend=headless-backend.so",
                "--use-pixman",
                "--debug",
                "--socket=wayland-1",
                "--width=640",
                "--height=480"};
    }
    ChildProcessOptions serverOptions;
    serverOptions.label = argv[0];
    serverOptions.ownProcessGroup = true;
    // Both socket members are still empty here, so command() adds no WAYLAND_DISPLAY of this
    // session, and a nested sway keeps the outer one given in `environment`.
    server_ = std::make_unique<ChildProcess>(command(argv, environment),
                                             ChildProcess::Environment{}, serverOptions);
    const bool started = eventually(
        [&] {
            socket_ = entryStartingWith(folder_.runtimeDir(), "wayland-");
            if (compositor_ == Compositor::Sway) {
                const std::string ipc = entryStartingWith(folder_.runtimeDir(), "sway-ipc.");
                swaySocket_ = ipc.empty() ? "" : folder_.runtimeDir() + "/" + ipc;
            }
            // A socket file can appear before sway answers, so sway must also reply to a version
            // query. The query reaches it through swaySocket_, which therefore has to be set
            // earlier in the same poll. For weston the socket alone is enough.
            return !socket_.empty() &&
                   (compositor_ == Compositor::Weston || !swaySocket_.empty()) &&
                   (compositor_ == Compositor::Weston || swaymsg({"-t", "get_version"}) == 0);
        },
        signDeadline, 50ms);
    // A throw here skips the destructor, but the members already built are still destroyed,
    // server_ before folder_.
    if (!started)
        throw std::runtime_error(argv[0] + " did not start: " + server_->errorOutput());
    // A nested sway takes its outputs only once the outer one has shown their windows.
    const auto outputsShown = [&] {
        ChildProcess query(command({"swaymsg", "-t", "get_outputs"}));
        query.waitForExit(signDeadline);
        // Outputs are numbered from 1, so the highest number stands for the full set: with 3
        // outputs the wait is for "WL-3".
        return query.output().find("WL-" + std::to_string(outputs)) != std::string::npos;
    };
    if (nestedIn && !eventually(outputsShown, signDeadline, 50ms))
        throw std::runtime_error("the nested sway shows no outputs: " + server_->errorOutput());
}

WaylandSession::~WaylandSession() {
    server_.reset();
}

void WaylandSession::addProgram(const std::string& path) const {
    folder_.addProgram(path);
}

std::vector<std::string> WaylandSession::command(
    const std::vector<std::string>& argv, const ChildProcess::Environment& environment) const {
    std::vector<std::string> assignments;
    if (!socket_.empty())
        assignments.push_back("WAYLAND_DISPLAY=" + socket_);
    if (!swaySocket_.empty())
        assignments.push_back("SWAYSOCK=" + swaySocket_);
    // The caller's variables follow the session's own in the list.
    for (const auto& [name, value] : environment)
        assignments.push_back(name + "=" + value);
    return folder_.command({"DISPLAY", "XSCREENSAVER_WINDOW"}, assignments, argv);
}

std::unique_ptr<ChildProcess> WaylandSession::start(
    const std::vector<std::string>& argv, const ChildProcess::Environment& environment) const {
    ChildProcessOptions options;
    // `argv` must not be empty: its first entry also gives the label, "/a/b/tool" becoming "tool".
    options.label = fs::path(argv[0]).filename();
    return std::make_unique<ChildProcess>(command(argv, environment), ChildProcess::Environment{},
                                          options);
}

int WaylandSession::run(const std::vector<std::string>& argv) const {
    return runCommand(command(argv));
}

ChildProcess::Environment WaylandSession::saverEnvironment(
    const std::string& registry, const ChildProcess::Environment& environment) const {
    const std::string settings = folder_.configHome() + "/glowmites";
    // Clears whatever an earlier saver or test left, so an empty `registry` really means no stored
    // settings.
    fs::remove_all(settings);
    if (!registry.empty()) {
        fs::create_directories(settings);
        std::ofstream(settings + "/registry.reg", std::ios::binary) << registry;
        // The saver may run as another user than the test that creates these, and needs to enter
        // the folder and rewrite the file.
        fs::permissions(settings, fs::perms::all);
        fs::permissions(settings + "/registry.reg", fs::perms::all);
    }
    fs::remove(frameLog_);
    // A test's own preloaded probe comes with the session's, not in its place.
    std::string preload = frameProbe_ + " " + libraryKeeper_;
    // AddressSanitizer stops a program at startup when other libraries are loaded ahead of its
    // runtime, as preloaded ones are; this option turns that check off.
    ChildProcess::Environment probed = {{"GLOWMITES_FRAME_LOG", frameLog_},
                                        {"ASAN_OPTIONS", "verify_asan_link_order=0"}};
    // LD_PRELOAD is held back and joined into one space-separated list: a caller's "x.so" gives
    // the frame probe, the library keeper, then x.so. Other variables pass through unchanged.
    for (const auto& [name, value] : environment) {
        if (name == "LD_PRELOAD")
            preload += " " + value;
        else
            probed.emplace_back(name, value);
    }
    probed.emplace_back("LD_PRELOAD", preload);
    return probed;
}

std::unique_ptr<ChildProcess> WaylandSession::startSaver(
    const std::vector<std::string>& args, const std::string& registry,
    const ChildProcess::Environment& environment) const {
    std::vector<std::string> argv = {program_};
    argv.insert(argv.end(), args.begin(), args.end());
    return start(argv, saverEnvironment(registry, environment));
}

std::unique_ptr<ChildProcess> WaylandSession::startSaverStarter(
    const std::vector<std::string>& argv) const {
    return start(argv, saverEnvironment("", {}));
}

std::vector<ShownFrame> WaylandSession::frames() const {
    return readFrameLog(frameLog_);
}

std::vector<pid_t> WaylandSession::processesRunning(const std::string& path) const {
    std::vector<pid_t> found;
    // Sessions differ in their runtime folder, so this entry in a process's environment tells this
    // session's processes from those of another running the same file.
    const std::string ours = "XDG_RUNTIME_DIR=" + folder_.runtimeDir();
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename();
        // Process folders have purely numeric names: "1234" is kept, "self" and "meminfo" are
        // skipped.
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::error_code gone;  // it may end meanwhile
        // A failed read gives an empty path, which doesn't match, so the process is passed over.
        // The link holds the resolved absolute path, so `path` must be one too.
        if (fs::read_symlink(entry.path() / "exe", gone) != path)
            continue;
        std::ifstream in(entry.path() / "environ", std::ios::binary);
        // Entries end in a zero byte, not a newline. An unreadable file yields none, and the
        // process is left out.
        for (std::string variable; std::getline(in, variable, '\0');) {
            if (variable == ours) {
                found.push_back(std::stoi(name));
                break;
            }
        }
    }
    return found;
}

void WaylandSession::kill() {
    server_->signal(SIGKILL);
    server_->waitForExit(signDeadline);
}

int WaylandSession::swaymsg(const std::vector<std::string>& args) const {
    std::vector<std::string> argv = {"swaymsg"};
    argv.insert(argv.end(), args.begin(), args.end());
    ChildProcess child(command(argv));
    // No exit status within the deadline becomes -1, which callers testing for 0 see as a failure.
    return child.waitForExit(signDeadline).value_or(-1);
}

Screenshot WaylandSession::screenshot(const std::string& name) const {
    if (compositor_ == Compositor::Weston) {
        // Weston's picture covers the whole screen, so `name` plays no part; the lambda lets the
        // helper run its tool within this session.
        return westonScreenshot(folder_.home() + "/shots",
                                [&](const std::vector<std::string>& argv) { return command(argv); })
            .shot;
    }
    ChildProcess grim(command({"grim", "-t", "ppm", "-o", name, "-"}));
    // A missing status also differs from 0, so running past the deadline throws just as a failed
    // grim does.
    if (grim.waitForExit(signDeadline) != 0)
        throw std::runtime_error("grim failed: " + grim.errorOutput());
    return parseNetpbm(grim.output()).shot;
}
