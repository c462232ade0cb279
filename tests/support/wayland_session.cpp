#include "support/wayland_session.h"

#include <png.h>
#include <pwd.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "support/eventually.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// A binary PPM (P6, maxval 255), as grim writes it.
Screenshot parsePpm(const std::string& data) {
    Screenshot shot;
    std::size_t at = 0;
    std::string fields[4];
    for (std::string& field : fields) {
        while (at < data.size() && std::isspace(static_cast<unsigned char>(data[at])))
            ++at;
        while (at < data.size() && !std::isspace(static_cast<unsigned char>(data[at])))
            field += data[at++];
    }
    ++at;  // the one white-space character before the pixels
    if (fields[0] != "P6" || fields[3] != "255")
        throw std::runtime_error("not a PPM picture");
    shot.width = std::stoi(fields[1]);
    shot.height = std::stoi(fields[2]);
    const std::size_t count = static_cast<std::size_t>(shot.width) * shot.height;
    if (data.size() < at + count * 3)
        throw std::runtime_error("a PPM picture cut short");
    for (std::size_t i = 0; i < count; ++i) {
        const auto* p = reinterpret_cast<const std::uint8_t*>(data.data() + at + i * 3);
        shot.pixels.push_back({p[0], p[1], p[2]});
    }
    return shot;
}

Screenshot readPng(const std::string& path) {
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        throw std::runtime_error("cannot read " + path);
    // With its alpha as the compositor left it: the screen's own pixels, not blended.
    image.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> rgba(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr))
        throw std::runtime_error("cannot decode " + path);
    Screenshot shot;
    shot.width = static_cast<int>(image.width);
    shot.height = static_cast<int>(image.height);
    for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
        shot.pixels.push_back({rgba[i], rgba[i + 1], rgba[i + 2]});
        if (rgba[i + 3] != 255)
            ++shot.translucentPixels;
    }
    return shot;
}

// The first entry of `folder` whose name starts with `prefix` and has no ".lock" ending.
std::string entryStartingWith(const std::string& folder, const std::string& prefix) {
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename();
        if (name.starts_with(prefix) && !name.ends_with(".lock"))
            return entry.path();
    }
    return "";
}

}  // namespace

WaylandSession::WaylandSession(Compositor compositor, const std::vector<std::string>& swayConfig,
                               int outputs, const WaylandSession* nestedIn)
    : compositor_(compositor) {
    char folder[] = "/tmp/glowmites-wayland-XXXXXX";
    if (!mkdtemp(folder))
        throw std::runtime_error("cannot make the session's folder");
    root_ = folder;
    fs::permissions(root_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
    runtimeDir_ = root_ + "/runtime";
    home_ = root_ + "/home";
    configHome_ = root_ + "/config";
    for (const std::string& dir : {runtimeDir_, home_, configHome_, root_ + "/bin"})
        fs::create_directories(dir);
    fs::permissions(runtimeDir_, fs::perms::owner_all);
    program_ = root_ + "/bin/glowmites";
    fs::copy_file(GLOWMITES_PROGRAM, program_);
    pointerTool_ = root_ + "/bin/glowmites-test-pointer";
    fs::copy_file(GLOWMITES_TEST_POINTER, pointerTool_);
    frameProbe_ = root_ + "/bin/glowmites-frame-probe.so";
    fs::copy_file(GLOWMITES_FRAME_PROBE, frameProbe_);
    frameLog_ = home_ + "/frames.log";
    libraryKeeper_ = root_ + "/bin/glowmites-library-keeper.so";
    fs::copy_file(GLOWMITES_LIBRARY_KEEPER, libraryKeeper_);

    asNobody_ = geteuid() == 0;
    if (asNobody_) {
        const passwd* nobody = getpwnam("nobody");
        if (!nobody)
            throw std::runtime_error("there is no user \"nobody\" to run the compositor as");
        for (const std::string& dir : {runtimeDir_, home_, configHome_})
            if (chown(dir.c_str(), nobody->pw_uid, nobody->pw_gid) != 0)
                throw std::runtime_error("cannot hand " + dir + " to nobody");
    }

    std::vector<std::string> argv;
    ChildProcess::Environment environment;
    if (compositor_ == Compositor::Sway) {
        const std::string config = root_ + "/sway.config";
        std::ofstream out(config);
        out << "xwayland disable\n";
        for (const std::string& line : swayConfig)
            out << line << "\n";
        out.close();
        fs::permissions(config, fs::perms::owner_read | fs::perms::owner_write |
                                    fs::perms::others_read | fs::perms::group_read);
        argv = {"sway", "-c", config};
        environment = {{"WLR_LIBINPUT_NO_DEVICES", "1"}, {"WLR_RENDERER", "pixman"}};
        if (nestedIn) {
            environment.insert(environment.end(), {{"WLR_BACKENDS", "wayland"},
                                                   {"WLR_WL_OUTPUTS", std::to_string(outputs)},
                                                   {"WAYLAND_DISPLAY", nestedIn->socket_}});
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
    server_ = std::make_unique<ChildProcess>(command(argv, environment),
                                             ChildProcess::Environment{}, serverOptions);
    const bool started = eventually(
        [&] {
            socket_ = entryStartingWith(runtimeDir_, "wayland-");
            if (compositor_ == Compositor::Sway)
                swaySocket_ = entryStartingWith(runtimeDir_, "sway-ipc.");
            return !socket_.empty() &&
                   (compositor_ == Compositor::Weston || !swaySocket_.empty()) &&
                   (compositor_ == Compositor::Weston || swaymsg({"-t", "get_version"}) == 0);
        },
        30s, 50ms);
    if (!started)
        throw std::runtime_error(argv[0] + " did not start: " + server_->errorOutput());
    // A nested sway takes its outputs only once the outer one has shown their windows.
    const auto outputsShown = [&] {
        ChildProcess query(command({"swaymsg", "-t", "get_outputs"}));
        query.waitForExit(10s);
        return query.output().find("WL-" + std::to_string(outputs)) != std::string::npos;
    };
    if (nestedIn && !eventually(outputsShown, 30s, 50ms))
        throw std::runtime_error("the nested sway shows no outputs: " + server_->errorOutput());
}

WaylandSession::~WaylandSession() {
    server_.reset();
    std::error_code ignored;
    fs::remove_all(root_, ignored);
}

void WaylandSession::addProgram(const std::string& path) const {
    fs::copy_file(path, root_ + "/bin/" + fs::path(path).filename().string());
}

std::vector<std::string> WaylandSession::command(
    const std::vector<std::string>& argv, const ChildProcess::Environment& environment) const {
    std::vector<std::string> full;
    if (asNobody_) {
        const passwd* nobody = getpwnam("nobody");
        full = {"setpriv", "--reuid=" + std::to_string(nobody->pw_uid),
                "--regid=" + std::to_string(nobody->pw_gid), "--clear-groups"};
    }
    full.insert(full.end(), {"env", "-u", "DISPLAY", "-u", "XSCREENSAVER_WINDOW", "HOME=" + home_,
                             "XDG_RUNTIME_DIR=" + runtimeDir_, "XDG_CONFIG_HOME=" + configHome_,
                             "PATH=" + root_ + "/bin:/usr/bin:/bin"});
    if (!socket_.empty())
        full.push_back("WAYLAND_DISPLAY=" + fs::path(socket_).filename().string());
    if (!swaySocket_.empty())
        full.push_back("SWAYSOCK=" + swaySocket_);
    for (const auto& [name, value] : environment)
        full.push_back(name + "=" + value);
    full.insert(full.end(), argv.begin(), argv.end());
    return full;
}

std::unique_ptr<ChildProcess> WaylandSession::start(
    const std::vector<std::string>& argv, const ChildProcess::Environment& environment) const {
    ChildProcessOptions options;
    options.label = fs::path(argv[0]).filename();
    return std::make_unique<ChildProcess>(command(argv, environment), ChildProcess::Environment{},
                                          options);
}

int WaylandSession::run(const std::vector<std::string>& argv) const {
    return runCommand(command(argv));
}

ChildProcess::Environment WaylandSession::saverEnvironment(
    const std::string& registry, const ChildProcess::Environment& environment) const {
    const std::string settings = configHome_ + "/glowmites";
    fs::remove_all(settings);
    if (!registry.empty()) {
        fs::create_directories(settings);
        std::ofstream(settings + "/registry.reg", std::ios::binary) << registry;
        fs::permissions(settings, fs::perms::all);
        fs::permissions(settings + "/registry.reg", fs::perms::all);
    }
    fs::remove(frameLog_);
    // A test's own preloaded probe comes with the session's, not in its place.
    std::string preload = frameProbe_ + " " + libraryKeeper_;
    ChildProcess::Environment probed = {{"GLOWMITES_FRAME_LOG", frameLog_},
                                        {"ASAN_OPTIONS", "verify_asan_link_order=0"}};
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
    const std::string ours = "XDG_RUNTIME_DIR=" + runtimeDir_;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::error_code gone;  // it may end meanwhile
        if (fs::read_symlink(entry.path() / "exe", gone) != path)
            continue;
        std::ifstream in(entry.path() / "environ", std::ios::binary);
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
    server_->waitForExit(10s);
}

int WaylandSession::swaymsg(const std::vector<std::string>& args) const {
    std::vector<std::string> argv = {"swaymsg"};
    argv.insert(argv.end(), args.begin(), args.end());
    ChildProcess child(command(argv));
    return child.waitForExit(10s).value_or(-1);
}

Screenshot WaylandSession::screenshot(const std::string& name) const {
    if (compositor_ == Compositor::Sway) {
        ChildProcess grim(command({"grim", "-t", "ppm", "-o", name, "-"}));
        if (grim.waitForExit(10s) != 0)
            throw std::runtime_error("grim failed: " + grim.errorOutput());
        return parsePpm(grim.output());
    }
    // weston's screenshooter writes its picture into the folder it runs in.
    const std::string folder = home_ + "/shots";
    fs::remove_all(folder);
    fs::create_directories(folder);
    fs::permissions(folder, fs::perms::all);
    ChildProcess shooter(command({"sh", "-c", "cd \"$0\" && exec weston-screenshooter", folder}));
    if (shooter.waitForExit(10s) != 0)
        throw std::runtime_error("weston-screenshooter failed: " + shooter.errorOutput());
    const std::string picture = entryStartingWith(folder, "wayland-screenshot");
    if (picture.empty())
        throw std::runtime_error("weston-screenshooter wrote no picture");
    return readPng(picture);
}
