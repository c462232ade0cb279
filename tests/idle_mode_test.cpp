// glowmites -idle on a real X server (Xvfb, through its screen-saver extension) and on headless
// sway (through KDE's idle protocol): the saver comes after the timeout, goes on input, comes
// again in the next idle spell, is replaced after a crash, and goes with the idle mode.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/child_process.h"
#include "support/deadlines.h"
#include "support/eventually.h"
#include "support/temp_config.h"
#include "support/wayland_session.h"
#include "support/xvfb.h"

// Last: Xlib's macros (None, Status, ...) would break the headers above.
#include <X11/Xlib.h>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Whether the idle mode is watching: waiting in its loop's poll, whose descriptors (a stop
// signal's, the idle source's, the saver's, the locker's and GLib's) are five or more, unlike the
// one of Xlib's or libwayland's own waits while it starts.
bool watching(const ChildProcess& idle) {
    std::ifstream syscall("/proc/" + std::to_string(idle.pid()) + "/syscall");
    std::string number, descriptors, count;
    syscall >> number >> descriptors >> count;
    return number == "7" && std::stoul(count.empty() ? "0" : count, nullptr, 16) >= 5;
}

// The saver the idle mode runs: its one child process, or 0 while there is none.
pid_t saverOf(const ChildProcess& idle) {
    return idle.firstChild();
}

// Sends SIGTERM to the idle mode and checks that it and its saver are gone at once.
void bothEndOnSigterm(ChildProcess& idle) {
    const pid_t saver = saverOf(idle);
    const auto sent = Clock::now();
    idle.signal(SIGTERM);
    EXPECT_EQ(idle.waitForExit(within(5s)), 0);
    EXPECT_LE(Clock::now() - sent, within(1s));
    if (saver) {
        EXPECT_TRUE(eventually([&] { return processEnded(saver); }, within(1s)));
    }
}

// No buses unless a test gives them: a logind or a GNOME session of the machine's must not
// change a test's idleness.
const ChildProcess::Environment noBuses = {
    {"DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/system_bus_socket"},
    {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus"}};

// How many lines the file at `path` has; 0 while there is none.
int lineCount(const std::string& path) {
    std::ifstream in(path);
    return static_cast<int>(
        std::count(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>(), '\n'));
}

// How many of `output`'s lines are `line`.
int countLines(const std::string& output, const std::string& line) {
    std::istringstream lines(output);
    int count = 0;
    for (std::string each; std::getline(lines, each);)
        count += each == line;
    return count;
}

// A private bus with one of the tests' stand-ins on it (see bus_stand_in.cpp): "logind" on a
// bus that stands for the system bus, reporting `blocked` as what is inhibited, or "mutter",
// GNOME's idle monitor, on a session bus.
class StandIn {
  public:
    StandIn(const std::string& folder, const std::string& service, const std::string& blocked = "")
        : service_(service) {
        bus_ = std::make_unique<ChildProcess>(
            std::vector<std::string>{"dbus-daemon", "--session", "--nofork", "--print-address=1",
                                     "--address=unix:path=" + folder + "/" + service + "_bus"});
        address_ = bus_->waitForLine("unix:", 10s).value_or("");
        std::vector<std::string> argv = {GLOWMITES_TEST_BUS_SERVICE, service};
        if (service == "logind")
            argv.push_back(blocked);
        stand_ = std::make_unique<ChildProcess>(argv, environment());
    }
    bool ready() { return !address_.empty() && stand_->waitForLine("ready", 10s).has_value(); }
    // The bus, and for logind a session, for the idle mode; the other bus stays unreachable. A
    // user service (systemctl --user) has no session of its own.
    enum Run { InTheSession, AsAUserService };
    ChildProcess::Environment environment(Run run = InTheSession) const {
        if (service_ == "logind")
            return {{"DBUS_SYSTEM_BUS_ADDRESS", address_},
                    {"XDG_SESSION_ID", run == InTheSession ? "test" : ""},
                    noBuses[1]};
        return {noBuses[0], {"DBUS_SESSION_BUS_ADDRESS", address_}};
    }
    // Sends a line and waits until it is done.
    void send(const std::string& line) {
        const int done = countLines(stand_->output(), "done");
        stand_->writeLine(line);
        ASSERT_TRUE(eventually([&] { return countLines(stand_->output(), "done") > done; }, 10s));
    }
    // How often the stand-in printed `line`.
    int count(const std::string& line) const { return countLines(stand_->output(), line); }

  private:
    std::string service_;
    std::unique_ptr<ChildProcess> bus_, stand_;
    std::string address_;
};

class IdleModeOnX : public testing::Test {
  protected:
    XvfbServer server_;
    TempConfigHome config_;
    std::string frames_ = config_.path() + "/frames.log";

    std::unique_ptr<ChildProcess> startIdleMode(
        const std::vector<std::string>& args, const ChildProcess::Environment& session = noBuses) {
        std::vector<std::string> argv = {GLOWMITES_PROGRAM, "-idle"};
        argv.insert(argv.end(), args.begin(), args.end());
        // The camera probe logs each frame the saver shows; the idle mode itself draws none.
        const ChildProcess::Environment environment = {
            {"DISPLAY", server_.display()},      {"WAYLAND_DISPLAY", ""},
            {"XDG_CONFIG_HOME", config_.path()}, {"LD_PRELOAD", GLOWMITES_CAMERA_PROBE},
            {"GLOWMITES_CAMERA_LOG", frames_},   {"ASAN_OPTIONS", "verify_asan_link_order=0"}};
        ChildProcess::Environment all = environment;
        all.insert(all.end(), session.begin(), session.end());
        return std::make_unique<ChildProcess>(argv, all);
    }

    // Whether a saver shows frames within `timeout`; the log is cleared for the next one.
    bool showsFrames(std::chrono::milliseconds timeout) {
        const bool shown = eventually(
            [&] {
                struct stat info = {};
                return stat(frames_.c_str(), &info) == 0 && info.st_size > 0;
            },
            timeout);
        unlink(frames_.c_str());
        return shown;
    }

    void input() {
        ASSERT_EQ(
            runCommand({"xdotool", "mousemove_relative", "--", "40", "30"}, server_.environment()),
            0);
    }
};

TEST_F(IdleModeOnX, ShowsTheSaverAfterTheTimeoutUntilInputAndAgainInTheNextSpell) {
    input();
    const auto started = Clock::now();
    auto idle = startIdleMode({"-timeout", "2"});
    ASSERT_TRUE(eventually([&] { return saverOf(*idle) != 0; }, signDeadline))
        << idle->errorOutput();
    EXPECT_LE(Clock::now() - started, within(3s));
    EXPECT_GE(Clock::now() - started, 1900ms);
    ASSERT_TRUE(showsFrames(signDeadline)) << idle->errorOutput();

    input();
    EXPECT_TRUE(eventually([&] { return saverOf(*idle) == 0; }, signDeadline));
    EXPECT_TRUE(idle->running());

    // Two seconds without input again: a new saver.
    ASSERT_TRUE(eventually([&] { return saverOf(*idle) != 0; }, signDeadline))
        << idle->errorOutput();
    EXPECT_TRUE(showsFrames(signDeadline));
    bothEndOnSigterm(*idle);
    EXPECT_EQ(idle->errorOutput(), "");
}

TEST_F(IdleModeOnX, ACrashedSaverIsToldOfAndTheNextSpellStartsAnother) {
    auto idle = startIdleMode({"-timeout", "1"});
    ASSERT_TRUE(eventually([&] { return saverOf(*idle) != 0; }, signDeadline))
        << idle->errorOutput();
    const pid_t first = saverOf(*idle);
    kill(first, SIGKILL);
    EXPECT_TRUE(eventually(
        [&] {
            return idle->errorOutput().find("the saver ended on signal 9") != std::string::npos;
        },
        signDeadline))
        << idle->errorOutput();
    // The spell that had the crashed saver gets no other; input starts a new spell.
    EXPECT_EQ(saverOf(*idle), 0);
    input();
    ASSERT_TRUE(eventually([&] { return saverOf(*idle) != 0; }, signDeadline))
        << idle->errorOutput();
    EXPECT_NE(saverOf(*idle), first);
    bothEndOnSigterm(*idle);
}

// A player keeps the screen on by resetting the X server's screen saver now and then.
TEST_F(IdleModeOnX, NoSaverWhileAPlayerResetsTheScreenSaver) {
    Display* player = XOpenDisplay(server_.display().c_str());
    ASSERT_NE(player, nullptr);
    input();
    auto idle = startIdleMode({"-timeout", "1"});
    for (int i = 0; i < 10; ++i) {
        XResetScreenSaver(player);
        XSync(player, False);
        std::this_thread::sleep_for(300ms);
    }
    EXPECT_EQ(saverOf(*idle), 0);
    EXPECT_TRUE(idle->running()) << idle->errorOutput();
    XCloseDisplay(player);
    EXPECT_TRUE(eventually([&] { return saverOf(*idle) != 0; }, signDeadline))
        << idle->errorOutput();
    bothEndOnSigterm(*idle);
}

// systemd-inhibit --what=idle: logind holds idleness off until the inhibitor goes.
TEST_F(IdleModeOnX, NoSaverWhileLogindHoldsIdlenessOff) {
    StandIn logind(config_.path(), "logind", "shutdown:idle:sleep");
    ASSERT_TRUE(logind.ready());
    input();
    auto idle = startIdleMode({"-timeout", "1"}, logind.environment());
    // Three timeouts without a saver: no shorter wait tells that none is coming.
    std::this_thread::sleep_for(3s);
    EXPECT_EQ(saverOf(*idle), 0);
    EXPECT_TRUE(idle->running()) << idle->errorOutput();
    logind.send("blocked shutdown:sleep");
    EXPECT_TRUE(eventually([&] { return saverOf(*idle) != 0; }, signDeadline))
        << idle->errorOutput();
    bothEndOnSigterm(*idle);
}

// The lock command runs on logind's lock request, before the system sleeps (whose delay
// inhibitor is let go once it has started, and taken again on waking) and after -lock-after;
// each ends the saver.
TEST_F(IdleModeOnX, RunsTheLockCommandWhenAskedBeforeSleepAndAfterTheLockTime) {
    StandIn logind(config_.path(), "logind");
    ASSERT_TRUE(logind.ready());
    const std::string locks = config_.path() + "/locks";
    auto idle = startIdleMode(
        {"-timeout", "1", "-lock-command", "echo locked >> '" + locks + "'", "-lock-after", "2"},
        logind.environment());
    ASSERT_TRUE(eventually([&] { return logind.count("inhibitor taken") == 1; }, signDeadline));

    ASSERT_TRUE(eventually([&] { return saverOf(*idle) != 0; }, signDeadline))
        << idle->errorOutput();
    logind.send("lock");
    EXPECT_TRUE(
        eventually([&] { return lineCount(locks) == 1 && saverOf(*idle) == 0; }, signDeadline));

    input();
    ASSERT_TRUE(eventually([&] { return saverOf(*idle) != 0; }, signDeadline))
        << idle->errorOutput();
    logind.send("sleep");
    EXPECT_TRUE(
        eventually([&] { return lineCount(locks) == 2 && saverOf(*idle) == 0; }, signDeadline));
    EXPECT_TRUE(eventually([&] { return logind.count("inhibitor released") == 1; }, signDeadline));
    logind.send("wake");
    EXPECT_TRUE(eventually([&] { return logind.count("inhibitor taken") == 2; }, signDeadline));

    // The saver of the next spell shows for two seconds, then the lock command runs.
    input();
    ASSERT_TRUE(eventually([&] { return saverOf(*idle) != 0; }, signDeadline))
        << idle->errorOutput();
    const auto shown = Clock::now();
    EXPECT_TRUE(eventually([&] { return lineCount(locks) == 3; }, signDeadline));
    EXPECT_GE(Clock::now() - shown, 1900ms);
    EXPECT_TRUE(eventually([&] { return saverOf(*idle) == 0; }, signDeadline));
    bothEndOnSigterm(*idle);
    EXPECT_EQ(idle->errorOutput(), "");
}

// A user service has no $XDG_SESSION_ID: the lock request it follows is that of the user's
// graphical session, the one logind names as the user's display.
TEST_F(IdleModeOnX, AsAUserServiceRunsTheLockCommandWhenTheGraphicalSessionIsLocked) {
    StandIn logind(config_.path(), "logind");
    ASSERT_TRUE(logind.ready());
    const std::string locks = config_.path() + "/locks";
    auto idle = startIdleMode({"-timeout", "1", "-lock-command", "echo locked >> '" + locks + "'"},
                              logind.environment(StandIn::AsAUserService));
    ASSERT_TRUE(eventually([&] { return saverOf(*idle) != 0; }, signDeadline))
        << idle->errorOutput();
    logind.send("lock");
    EXPECT_TRUE(
        eventually([&] { return lineCount(locks) == 1 && saverOf(*idle) == 0; }, signDeadline));
    bothEndOnSigterm(*idle);
    EXPECT_EQ(idle->errorOutput(), "");
}

TEST_F(IdleModeOnX, ALockCommandThatCannotStartIsToldOfAndTheWatchGoesOn) {
    StandIn logind(config_.path(), "logind");
    ASSERT_TRUE(logind.ready());
    auto idle = startIdleMode({"-timeout", "1", "-lock-command", "no-such-locker\e[31m -f"},
                              logind.environment());
    ASSERT_TRUE(eventually([&] { return saverOf(*idle) != 0; }, signDeadline))
        << idle->errorOutput();
    logind.send("lock");
    EXPECT_TRUE(eventually(
        [&] {
            return idle->errorOutput() ==
                   "glowmites: cannot run the lock command \"no-such-locker\\e[31m -f\": no "
                   "such program\n";
        },
        signDeadline))
        << idle->errorOutput();
    EXPECT_TRUE(idle->running());
    bothEndOnSigterm(*idle);
}

// GNOME's idle monitor comes before the X server's extension: its idle watch brings the saver,
// its user-active watch ends it.
TEST_F(IdleModeOnX, GnomesIdleMonitorStartsAndEndsTheSaver) {
    StandIn mutter(config_.path(), "mutter");
    ASSERT_TRUE(mutter.ready());
    auto idle = startIdleMode({"-timeout", "7"}, mutter.environment());
    ASSERT_TRUE(eventually([&] { return mutter.count("idle watch 7000") == 1; }, signDeadline))
        << idle->errorOutput();
    for (int spell = 0; spell < 2; ++spell) {
        mutter.send("idle");
        ASSERT_TRUE(eventually([&] { return saverOf(*idle) != 0; }, signDeadline))
            << idle->errorOutput();
        ASSERT_TRUE(
            eventually([&] { return mutter.count("active watch") == spell + 1; }, signDeadline));
        mutter.send("active");
        EXPECT_TRUE(eventually([&] { return saverOf(*idle) == 0; }, signDeadline));
    }
    bothEndOnSigterm(*idle);
    EXPECT_EQ(idle->errorOutput(), "");
}

TEST_F(IdleModeOnX, EndsWhenTheXServerGoes) {
    auto idle = startIdleMode({"-timeout", "60"});
    ASSERT_TRUE(eventually([&] { return watching(*idle); }, signDeadline)) << idle->errorOutput();
    server_.kill();
    EXPECT_EQ(idle->waitForExit(within(5s)), 0) << idle->errorOutput();
}

// Sessions where the idle mode cannot watch: one line, status 1.
TEST_F(IdleModeOnX, WhereItCannotWatchItSaysWhyAndEndsWithStatusOne) {
    ChildProcess noDisplay({GLOWMITES_PROGRAM, "-idle"},
                           {{"DISPLAY", ":9999"}, {"WAYLAND_DISPLAY", ""}});
    EXPECT_EQ(noDisplay.waitForExit(within(5s)), 1);
    EXPECT_EQ(noDisplay.errorOutput(),
              "glowmites: cannot watch for idleness: cannot open the X display \":9999\"\n");

    // XScreenSaver's daemon watches the display already: never fight it.
    const std::string home = config_.home();
    ChildProcess daemon({"xscreensaver", "-no-splash"},
                        {{"DISPLAY", server_.display()}, {"HOME", home}});
    ASSERT_TRUE(eventually(
        [&] {
            return runCommand({"xscreensaver-command", "-version"},
                              {{"DISPLAY", server_.display()}, {"HOME", home}}) == 0;
        },
        within(10s), 100ms));
    auto idle = startIdleMode({});
    EXPECT_EQ(idle->waitForExit(within(5s)), 1);
    EXPECT_NE(idle->errorOutput().find("XScreenSaver's daemon already runs on this display"),
              std::string::npos)
        << idle->errorOutput();
}

// sway 1.7 offers KDE's idle protocol.
bool showsScene(const WaylandSession& session, std::chrono::milliseconds timeout) {
    return eventually([&] { return session.screenshot().litColouredPixels() >= litPixelsOfAScene; },
                      timeout, 100ms);
}

TEST(IdleModeOnSway, ShowsTheSaverAfterTheTimeoutUntilAKeyAndAgainInTheNextSpell) {
    const WaylandSession sway;
    auto idle = sway.startSaver({"-idle", "-timeout", "2"}, "", noBuses);
    ASSERT_TRUE(eventually([&] { return saverOf(*idle) != 0; }, signDeadline))
        << idle->errorOutput();
    ASSERT_TRUE(showsScene(sway, signDeadline)) << idle->errorOutput();

    auto keyboard = sway.start({"wtype", "a"});
    ASSERT_EQ(keyboard->waitForExit(15s), 0) << keyboard->errorOutput();
    EXPECT_TRUE(eventually([&] { return saverOf(*idle) == 0; }, signDeadline));
    EXPECT_TRUE(idle->running());

    ASSERT_TRUE(eventually([&] { return saverOf(*idle) != 0; }, signDeadline))
        << idle->errorOutput();
    EXPECT_TRUE(showsScene(sway, signDeadline));
    bothEndOnSigterm(*idle);
    EXPECT_EQ(idle->errorOutput(), "");
}

// A video player's idle inhibitor on a window it shows keeps the saver away, until it goes.
TEST(IdleModeOnSway, NoSaverWhileAShownWindowInhibitsIdleness) {
    const WaylandSession sway;
    sway.addProgram(GLOWMITES_TEST_INHIBITOR);
    auto inhibitor = sway.start({"glowmites-test-inhibitor"});
    ASSERT_TRUE(inhibitor->waitForLine("inhibiting", 15s)) << inhibitor->errorOutput();
    auto idle = sway.startSaver({"-idle", "-timeout", "1"}, "", noBuses);
    // Three timeouts without a saver: no shorter wait tells that none is coming.
    std::this_thread::sleep_for(3s);
    EXPECT_EQ(saverOf(*idle), 0);
    EXPECT_TRUE(idle->running()) << idle->errorOutput();
    inhibitor->signal(SIGTERM);
    EXPECT_TRUE(eventually([&] { return saverOf(*idle) != 0; }, signDeadline))
        << idle->errorOutput();
    bothEndOnSigterm(*idle);
}

// weston offers no idle protocol.
TEST(IdleModeOnWeston, SaysThereIsNoIdleProtocolAndEndsWithStatusOne) {
    const WaylandSession weston(Compositor::Weston);
    auto idle = weston.startSaver({"-idle"}, "", noBuses);
    EXPECT_EQ(idle->waitForExit(within(5s)), 1);
    EXPECT_EQ(idle->errorOutput(),
              "glowmites: cannot watch for idleness: the Wayland compositor offers no idle "
              "protocol (looked for ext_idle_notifier_v1 and org_kde_kwin_idle), and GNOME's "
              "org.gnome.Mutter.IdleMonitor is not on the session bus\n");
}

TEST(IdleModeOnSway, EndsWhenTheCompositorGoes) {
    WaylandSession sway;
    auto idle = sway.startSaver({"-idle", "-timeout", "60"}, "", noBuses);
    ASSERT_TRUE(eventually([&] { return watching(*idle); }, signDeadline)) << idle->errorOutput();
    sway.kill();
    EXPECT_EQ(idle->waitForExit(within(5s)), 0) << idle->errorOutput();
}

}  // namespace
