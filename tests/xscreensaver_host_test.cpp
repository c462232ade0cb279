// The saver under the real XScreenSaver on a private X server: the settings tool's preview
// command draws in the window it is given, the settings tool previews it with the panel's values,
// and after --add-to-xscreensaver the daemon runs it when it blanks the screen and stops it when
// it unblanks.

#include <gtest/gtest.h>  // before Xlib, whose None and Bool macros it cannot take

#include <X11/Xlib.h>
#include <pwd.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/xscreensaver/settings_sync.h"
#include "saver/settings.h"
#include "support/child_process.h"
#include "support/deadlines.h"
#include "support/eventually.h"
#include "support/screenshot.h"
#include "support/temp_config.h"
#include "support/xvfb.h"
#include "world/world.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

std::string hexId(unsigned long window) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%lx", window);
    return text;
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(XScreenSaverPreview, DrawsInTheWindowItIsGivenRatherThanTheOneNamedForRoot) {
    const XvfbServer server("640x480x24");
    Display* display = XOpenDisplay(server.display().c_str());
    ASSERT_NE(display, nullptr);
    const Window root = DefaultRootWindow(display);
    auto window = [&](int x) {
        const Window w = XCreateSimpleWindow(display, root, x, 0, 300, 200, 0, 0, 0);
        XMapWindow(display, w);
        return w;
    };
    const Window preview = window(0), named = window(320);
    XSync(display, False);

    // What xscreensaver-settings runs for its preview pane: the entry's command and the pane.
    ChildProcess saver({GLOWMITES_PROGRAM, "-root", "--window-id", hexId(preview)},
                       {{"DISPLAY", server.display()}, {"XSCREENSAVER_WINDOW", hexId(named)}});
    EXPECT_TRUE(eventually(
        [&] { return takeScreenshot(server.display(), preview).litColouredPixels() > 50; },
        signDeadline))
        << saver.errorOutput();
    EXPECT_EQ(takeScreenshot(server.display(), named).litColouredPixels(), 0);
    saver.signal(SIGTERM);
    EXPECT_EQ(saver.waitForExit(5s), 0);
    EXPECT_EQ(saver.errorOutput(), "");
    XCloseDisplay(display);
}

// The running processes of `program` that belong to `uid` and run with `home` as HOME: those of
// this test, not of another one running at the same time.
std::vector<pid_t> processesOf(const fs::path& program, uid_t uid, const fs::path& home) {
    std::vector<pid_t> found;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::error_code ignored;
        if (fs::read_symlink(entry.path() / "exe", ignored) != program)
            continue;
        const std::string environment = readFile(entry.path() / "environ");
        if (environment.find(std::string(1, '\0') + "HOME=" + home.string() + '\0') ==
                std::string::npos &&
            !environment.starts_with("HOME=" + home.string() + '\0'))
            continue;
        std::istringstream status(readFile(entry.path() / "status"));
        for (std::string line; std::getline(status, line);) {
            if (line.starts_with("Uid:") && std::stoul(line.substr(4)) == uid)
                found.push_back(std::stoi(name));
        }
    }
    return found;
}

// XScreenSaver's daemon runs savers only for an ordinary user, and it and its settings tool run
// any saver they list: so they run as "nobody", in a private mount namespace whose savers folder
// holds only XScreenSaver's own helpers and Glowmites, so that no other saver can start.
class RealXScreenSaver : public testing::Test {
  protected:
    void SetUp() override {
        if (geteuid() != 0)
            GTEST_SKIP() << "needs root: to run the daemon as another user and to hide the "
                            "savers XScreenSaver ships from it in a private mount namespace";
        const passwd* nobody = getpwnam("nobody");
        if (!nobody)
            GTEST_SKIP() << "there is no user \"nobody\" to run the daemon as";
        uid_ = nobody->pw_uid;
        if (runCommand({"unshare", "-m", "true"}) != 0)
            GTEST_SKIP() << "this machine does not allow private mount namespaces (unshare -m)";

        root_ = fs::path(folder_.path());
        fs::permissions(root_, fs::perms::owner_all | fs::perms::group_read |
                                   fs::perms::group_exec | fs::perms::others_read |
                                   fs::perms::others_exec);
        home_ = root_ / "home";
        hacks_ = root_ / "savers";
        configs_ = root_ / "config";
        fs::create_directories(home_);
        fs::create_directories(hacks_);
        fs::create_directories(configs_);
        fs::copy(XSCREENSAVER_XML, configs_ / "glowmites.xml");
        ASSERT_EQ(chown(home_.c_str(), uid_, nobody->pw_gid), 0);
        for (const fs::directory_entry& helper :
             fs::directory_iterator("/usr/libexec/xscreensaver")) {
            if (helper.path().filename().string().starts_with("xscreensaver-"))
                fs::copy(helper.path(), hacks_ / helper.path().filename());
        }
        // A copy of the program in the test's own folder, which "nobody" can reach wherever
        // the build folder is.
        fs::create_directories(root_ / "bin");
        program_ = root_ / "bin" / "glowmites";
        fs::copy_file(GLOWMITES_PROGRAM, program_);
        fs::create_symlink(program_, hacks_ / "glowmites");
    }

    // `argv` as "nobody" with the daemon's environment; the copy of the program is on its PATH.
    std::vector<std::string> asNobody(std::vector<std::string> argv) const {
        std::vector<std::string> command = {
            "setpriv",
            "--reuid=" + std::to_string(uid_),
            "--regid=" + std::to_string(gid()),
            "--clear-groups",
            "env",
            "HOME=" + home_.string(),
            "XDG_CONFIG_HOME=" + (home_ / ".config").string(),
            "PATH=" + program_.parent_path().string() + ":/usr/bin:/bin"};
        command.insert(command.end(), argv.begin(), argv.end());
        return command;
    }
    gid_t gid() const { return getpwuid(uid_)->pw_gid; }

    // Lists Glowmites with the user's own command, then has XScreenSaver run it alone: the
    // last entry of the list, the one just added.
    void listAndSelectGlowmites() {
        ASSERT_EQ(runCommand(asNobody({"glowmites", "--add-to-xscreensaver"})), 0);
        const std::string list = readFile(home_ / ".xscreensaver");
        std::size_t entries = 0;
        for (std::size_t at = list.find("\\n"); at != std::string::npos;
             at = list.find("\\n", at + 2))
            ++entries;
        ASSERT_GT(entries, 0u);
        std::ofstream(home_ / ".xscreensaver", std::ios::app)
            << "mode:\tone\nselected:\t" << entries - 1 << "\nfade:\tFalse\nunfade:\tFalse\n";
    }

    // Starts `argv` as "nobody" where the savers folder holds only XScreenSaver's helpers and
    // Glowmites, and the settings tool finds only Glowmites' description.
    std::unique_ptr<ChildProcess> startIsolated(const std::vector<std::string>& argv,
                                                const ChildProcess::Environment& environment) {
        std::vector<std::string> command = {
            "unshare",
            "-m",
            "sh",
            "-c",
            "mount --bind \"$0\" /usr/libexec/xscreensaver && "
            "mount --bind \"$1\" /usr/share/xscreensaver/config && shift && exec \"$@\"",
            hacks_.string(),
            configs_.string()};
        for (const std::string& arg : asNobody(argv))
            command.push_back(arg);
        ChildProcessOptions options;
        options.ownProcessGroup = true;
        return std::make_unique<ChildProcess>(command, environment, options);
    }

    TempConfigHome folder_;
    fs::path root_, home_, hacks_, configs_, program_;
    uid_t uid_ = 0;
};

// The daemon is already running when Glowmites is listed: it reads the changed file itself.
TEST_F(RealXScreenSaver, RunsGlowmitesOnceListedAndStopsIt) {
    const XvfbServer server("800x600x24");
    const ChildProcess::Environment display = server.environment();
    Display* x = XOpenDisplay(server.display().c_str());
    ASSERT_NE(x, nullptr);
    const Window root = DefaultRootWindow(x);
    XCloseDisplay(x);

    // An empty list of the user's own, whose first entry is to run alone.
    std::ofstream(home_ / ".xscreensaver")
        << "mode:\tone\nselected:\t0\nfade:\tFalse\nunfade:\tFalse\nprograms:\n";
    ASSERT_EQ(chown((home_ / ".xscreensaver").c_str(), uid_, gid()), 0);
    auto xscreensaver = startIsolated({"xscreensaver", "-no-splash", "-verbose"}, display);
    auto command = [&](const char* what) {
        return runCommand(asNobody({"xscreensaver-command", what}), display);
    };
    ASSERT_TRUE(eventually([&] { return command("-version") == 0; }, 10s))
        << xscreensaver->errorOutput();
    // A second later, so that the file's time stamp tells the daemon it changed.
    std::this_thread::sleep_for(1100ms);
    ASSERT_EQ(runCommand(asNobody({"glowmites", "--add-to-xscreensaver"})), 0);

    ASSERT_EQ(command("-activate"), 0);
    EXPECT_TRUE(eventually([&] { return processesOf(program_, uid_, home_).size() == 1; }, 15s))
        << xscreensaver->errorOutput();
    EXPECT_TRUE(eventually(
        [&] {
            return takeScreenshot(server.display(), root).litColouredPixels() > 50 ||
                   !xscreensaver->running();
        },
        10s));
    EXPECT_GT(takeScreenshot(server.display(), root).litColouredPixels(), 50);

    ASSERT_EQ(command("-deactivate"), 0);
    EXPECT_TRUE(eventually([&] { return processesOf(program_, uid_, home_).empty(); }, 10s))
        << xscreensaver->errorOutput();
    EXPECT_EQ(command("-exit"), 0);
    EXPECT_TRUE(xscreensaver->waitForExit(10s).has_value());
}

// The settings tool previews the selected saver with its entry's command and the panel's
// values, in a window of its own.
TEST_F(RealXScreenSaver, SettingsToolPreviewsGlowmitesWithThePanelsValues) {
    const XvfbServer server("1400x900x24");
    listAndSelectGlowmites();
    // A value set in the panel, as xscreensaver-settings writes it back into the entry.
    std::string list = readFile(home_ / ".xscreensaver");
    const std::string entry = "glowmites -root";
    list.insert(list.find(entry) + entry.size(), " -baits -tail-opaq 95");
    std::ofstream(home_ / ".xscreensaver", std::ios::binary | std::ios::trunc) << list;

    auto settings = startIsolated({"xscreensaver-settings"}, server.environment());
    std::vector<pid_t> previews;
    ASSERT_TRUE(eventually(
        [&] { return (previews = processesOf(program_, uid_, home_)).size() == 1; }, 15s))
        << settings->errorOutput();
    std::istringstream arguments(readFile("/proc/" + std::to_string(previews[0]) + "/cmdline"));
    std::vector<std::string> argv;
    for (std::string arg; std::getline(arguments, arg, '\0');)
        argv.push_back(arg);
    ASSERT_GE(argv.size(), 7u);
    EXPECT_EQ(std::vector<std::string>(argv.begin() + 1, argv.end() - 2),
              (std::vector<std::string>{"-root", "-baits", "-tail-opaq", "95"}));
    EXPECT_EQ(argv[argv.size() - 2], "--window-id");
    const unsigned long pane = std::stoul(argv.back(), nullptr, 16);
    EXPECT_TRUE(eventually(
        [&] { return takeScreenshot(server.display(), pane).litColouredPixels() > 50; }, 10s));

    settings.reset();
    EXPECT_TRUE(eventually([&] { return processesOf(program_, uid_, home_).empty(); }, 10s));
}

// The visible windows whose title is `title`, as xdotool finds them.
std::vector<std::string> windowsTitled(const std::string& title,
                                       const ChildProcess::Environment& display) {
    ChildProcess search({"xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"},
                        display);
    search.waitForExit(10s);
    std::vector<std::string> found;
    std::istringstream lines(search.output());
    for (std::string line; std::getline(lines, line);)
        found.push_back(line);
    return found;
}

// A click at (x, y) of `window`.
void clickIn(const std::string& window, int x, int y, const ChildProcess::Environment& display) {
    ASSERT_EQ(runCommand({"xdotool", "mousemove", "--sync", "--window", window, std::to_string(x),
                          std::to_string(y), "click", "1"},
                         display),
              0);
}

std::string glowmitesCommand(const std::string& list) {
    const std::size_t begin = list.find("glowmites -root");
    if (begin == std::string::npos)
        return {};
    const std::size_t end = list.find_first_of("\t\\", begin);
    std::string command = list.substr(begin, end - begin);
    return command.substr(0, command.find_last_not_of(' ') + 1);
}

// The dialog's OK shows in the settings tool's preview and panel, and what the panel saves shows
// in the dialog.
TEST_F(RealXScreenSaver, TheDialogAndTheSettingsToolShowWhatTheOtherSaved) {
    const XvfbServer server("1366x768x24");
    ChildProcess::Environment display = server.environment();
    display.emplace_back("NO_AT_BRIDGE", "1");
    listAndSelectGlowmites();
    // With the daemon running the settings tool opens without asking to start it.
    auto daemon = startIsolated({"xscreensaver", "-no-splash"}, display);
    ASSERT_TRUE(eventually(
        [&] {
            return runCommand(asNobody({"xscreensaver-command", "-version"}), display) == 0;
        },
        10s));

    // The settings dialog as the user runs it: 30 typed into the focused "Frames per sec", Enter.
    ChildProcess dialog(asNobody({"glowmites", "/c"}), display);
    ChildProcess search(
        {"xdotool", "search", "--sync", "--onlyvisible", "--name", "^Glowmites Screen Saver$"},
        display);
    ASSERT_EQ(search.waitForExit(20s), 0) << dialog.errorOutput();
    const std::string dialogWindow = search.output().substr(0, search.output().find('\n'));
    ASSERT_EQ(runCommand({"xdotool", "windowfocus", "--sync", dialogWindow}, display), 0);
    ASSERT_EQ(runCommand({"xdotool", "type", "30"}, display), 0);
    ASSERT_EQ(runCommand({"xdotool", "key", "Return"}, display), 0);
    ASSERT_EQ(dialog.waitForExit(10s), 0) << dialog.errorOutput();
    EXPECT_EQ(glowmitesCommand(readFile(home_ / ".xscreensaver")),
              "glowmites -root -frame-rate 30");

    // The settings tool previews those settings...
    auto settings = startIsolated({"xscreensaver-settings"}, display);
    std::vector<pid_t> previews;
    ASSERT_TRUE(eventually(
        [&] { return (previews = processesOf(program_, uid_, home_)).size() == 1; }, 15s))
        << settings->errorOutput();
    EXPECT_NE(readFile("/proc/" + std::to_string(previews[0]) + "/cmdline")
                  .find(std::string("-root\0-frame-rate\0"
                                    "30\0",
                                    21)),
              std::string::npos);
    // ...and its panel shows them: checking "Draw baits" and saving keeps the frame rate.
    std::vector<std::string> windows;
    ASSERT_TRUE(eventually(
        [&] {
            return (windows = windowsTitled("XScreenSaver: Glowmites Settings", display)).size() ==
                   1;
        },
        15s));
    const std::string main = windows[0];
    clickIn(main, 915, 630, display);  // "Settings..."
    std::string panel;
    ASSERT_TRUE(eventually(
        [&] {
            for (const std::string& window :
                 windowsTitled("XScreenSaver: Glowmites Settings", display))
                if (window != main)
                    panel = window;
            return !panel.empty();
        },
        10s));
    ASSERT_EQ(runCommand({"xdotool", "windowmove", "--sync", panel, "0", "0"}, display), 0);
    // The whole panel fits a 1024 x 768 screen, with room for its title bar above it.
    ChildProcess geometry({"xdotool", "getwindowgeometry", "--shell", panel}, display);
    ASSERT_EQ(geometry.waitForExit(10s), 0);
    std::map<std::string, int> size;
    std::istringstream lines(geometry.output());
    for (std::string line; std::getline(lines, line);)
        if (const auto equals = line.find('='); equals != std::string::npos)
            size[line.substr(0, equals)] = std::stoi(line.substr(equals + 1));
    EXPECT_LE(size["WIDTH"], 1024);
    EXPECT_LE(size["HEIGHT"], 700);
    clickIn(panel, 268, 309, display);  // "Draw baits"
    clickIn(panel, 857, 670, display);  // "Save"
    EXPECT_TRUE(eventually(
        [&] {
            return glowmitesCommand(readFile(home_ / ".xscreensaver")) ==
                   "glowmites -root -frame-rate 30 -baits";
        },
        10s))
        << readFile(home_ / ".xscreensaver");
    settings.reset();

    // The dialog shows what the panel saved.
    setenv("HOME", home_.c_str(), 1);
    EXPECT_TRUE(useSyncedSettings().ok);
    world.reset();
    fps = defaultFps;
    loadSettings();
    EXPECT_EQ(fps, 30);
    EXPECT_TRUE(world.settings.draw_bait);
    EXPECT_EQ(runCommand(asNobody({"xscreensaver-command", "-exit"}), display), 0);
}

}  // namespace
