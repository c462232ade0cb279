// The saver on real Wayland compositors: headless sway, whose layer shell it covers every output
// with, and headless weston, which has no layer shell. What it shows, how input, signals and
// outputs that come and go affect it, and how an idle daemon runs it.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/camera_log.h"
#include "support/combined_settings.h"
#include "support/deadlines.h"
#include "support/eventually.h"
#include "support/wayland_session.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

bool showsScene(const WaylandSession& session, const std::string& output,
                std::chrono::milliseconds timeout = signDeadline) {
    return eventually(
        [&] { return session.screenshot(output).litColouredPixels() >= litPixelsOfAScene; },
        timeout, 100ms);
}

std::set<std::string> surfacesOf(const std::vector<ShownFrame>& frames) {
    std::set<std::string> surfaces;
    for (const ShownFrame& frame : frames)
        surfaces.insert(frame.surface);
    return surfaces;
}

// Whether the saver has shown a frame on each of `surfaces` surfaces: its own sign that it is
// up, every surface configured and drawn on.
bool showsFrames(const WaylandSession& session, std::size_t surfaces = 1) {
    return eventually([&] { return surfacesOf(session.frames()).size() >= surfaces; },
                      signDeadline);
}

// Whether the saver shows `more` frames beyond those it has shown by now: it has dispatched
// what the compositor sent meanwhile, and goes on.
bool showsMoreFrames(const WaylandSession& session, std::size_t more = 5) {
    const std::size_t shown = session.frames().size();
    return eventually([&] { return session.frames().size() >= shown + more; }, signDeadline);
}

// Sends SIGTERM and checks that the saver ends at once, and with nothing to say unless
// `quiet` is false.
void endsOnSigterm(ChildProcess& saver, bool quiet = true) {
    ASSERT_TRUE(saver.running()) << saver.errorOutput();
    const auto sent = Clock::now();
    saver.signal(SIGTERM);
    EXPECT_EQ(saver.waitForExit(within(5s)), 0);
    EXPECT_LE(Clock::now() - sent, within(1s));
    if (quiet) {
        EXPECT_EQ(saver.errorOutput(), "");
    }
}

// A keyboard (wtype's) that is there from now on and types a key after `delay`: a real keyboard
// is there before the saver starts, and one that came later would race the saver taking it.
std::unique_ptr<ChildProcess> keyAfter(const WaylandSession& session,
                                       std::chrono::milliseconds delay = 3s) {
    return session.start({"wtype", "-s", std::to_string(delay.count()), "a"});
}

// Waits for the key of `keyAfter`, typed by now.
void waitForKey(ChildProcess& keyboard) {
    ASSERT_EQ(keyboard.waitForExit(signDeadline), 0) << keyboard.errorOutput();
}

// The tests' virtual pointer, run from the session's folder.
std::vector<std::string> pointer(std::vector<std::string> args) {
    args.insert(args.begin(), "glowmites-test-pointer");
    return args;
}

TEST(SaverOnSway, CoversEveryOutputWithOnePartOfOneScene) {
    const WaylandSession sway(Compositor::Sway,
                              {"output HEADLESS-1 mode 640x480 position 0 0",
                               "output HEADLESS-2 mode 640x480 position 640 0"},
                              2);
    auto saver = sway.startSaver({"-wayland"});
    ASSERT_TRUE(showsFrames(sway, 2)) << saver->errorOutput();
    // The scene spans 1280 x 480 pixels; each output's buffer holds its own half.
    std::map<std::string, std::set<std::array<int, 4>>> parts;
    for (const ShownFrame& frame : sway.frames()) {
        EXPECT_EQ(frame.width, 640);
        EXPECT_EQ(frame.height, 480);
        ASSERT_TRUE(frame.part) << "drawn whole on " << frame.surface;
        parts[frame.surface].insert(*frame.part);
    }
    std::set<std::array<int, 4>> shown;
    for (const auto& [surface, its] : parts) {
        EXPECT_EQ(its.size(), 1u) << surface;
        shown.insert(its.begin(), its.end());
    }
    EXPECT_EQ(shown, (std::set<std::array<int, 4>>{{0, 0, 640, 480}, {640, 0, 640, 480}}));
    EXPECT_TRUE(showsScene(sway, "HEADLESS-1")) << saver->errorOutput();
    EXPECT_TRUE(showsScene(sway, "HEADLESS-2")) << saver->errorOutput();
    endsOnSigterm(*saver);
}

// What the Wayland host is picked for: a full-screen saver or a window of its own on a
// Wayland session, or -wayland and -layer anywhere.
TEST(SaverOnSway, StartsOnTheCompositorForTheModesThatDrawThere) {
    const WaylandSession sway;
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"/s"}, {"-wayland"}, {"-layer", "overlay"}}) {
        SCOPED_TRACE(args[0]);
        auto saver = sway.startSaver(args);
        ASSERT_TRUE(showsFrames(sway)) << saver->errorOutput();
        ASSERT_TRUE(showsScene(sway, "HEADLESS-1")) << saver->errorOutput();
        endsOnSigterm(*saver);
        ASSERT_TRUE(eventually(
            [&] { return sway.screenshot("HEADLESS-1").litColouredPixels() == 0; }, signDeadline));
    }
}

struct EndingInput {
    const char* name;
    std::vector<std::string> pointerCommand;  // none: a key
};

void PrintTo(const EndingInput& input, std::ostream* out) {
    *out << input.name;
}

class InputOnSway : public testing::TestWithParam<EndingInput> {};

TEST_P(InputOnSway, EndsTheSaverAtOnce) {
    const WaylandSession sway;
    const bool byKey = GetParam().pointerCommand.empty();
    auto keyboard = byKey ? keyAfter(sway) : nullptr;
    auto saver = sway.startSaver({"-wayland"});
    ASSERT_TRUE(showsFrames(sway)) << saver->errorOutput();
    if (byKey)
        waitForKey(*keyboard);
    else
        ASSERT_EQ(sway.run(GetParam().pointerCommand), 0);
    EXPECT_EQ(saver->waitForExit(within(2s)), 0) << saver->errorOutput();
    EXPECT_EQ(saver->errorOutput(), "");
}

INSTANTIATE_TEST_SUITE_P(Inputs, InputOnSway,
                         testing::Values(EndingInput{"Key", {}},
                                         EndingInput{"Button", pointer({"click"})},
                                         EndingInput{"Wheel", pointer({"wheel"})},
                                         EndingInput{"Motion", pointer({"move", "40", "-30"})}),
                         [](const testing::TestParamInfo<EndingInput>& info) {
                             return info.param.name;
                         });

// A keyboard that comes while the saver runs, with its key already down by the time the saver
// takes it: that key was pressed for the saver.
TEST(SaverOnSway, AKeyHeldOnAKeyboardThatCameLateEndsIt) {
    const WaylandSession sway;
    auto saver = sway.startSaver({"-wayland"});
    ASSERT_TRUE(showsScene(sway, "HEADLESS-1")) << saver->errorOutput();
    auto keyboard = sway.start({"wtype", "-P", "a", "-s", "3000", "-p", "a"});
    EXPECT_EQ(saver->waitForExit(within(2s)), 0) << saver->errorOutput();
    EXPECT_EQ(saver->errorOutput(), "");
}

TEST(SaverOnSway, EndsOnInputOnAnySeat) {
    const WaylandSession sway;
    ASSERT_EQ(sway.swaymsg({"seat", "seat1", "fallback", "false"}), 0);
    auto saver = sway.startSaver({"-wayland"});
    ASSERT_TRUE(showsScene(sway, "HEADLESS-1")) << saver->errorOutput();
    ASSERT_EQ(runCommand(sway.command(pointer({"click"}), {{"GLOWMITES_TEST_SEAT", "seat1"}})), 0);
    EXPECT_EQ(saver->waitForExit(within(2s)), 0) << saver->errorOutput();
}

// The tool's pointer comes in over the saver, then moves by 3 and 4 pixels.
TEST(SaverOnSway, ThePointerComingInOrJitteringIsNoInput) {
    const WaylandSession sway;
    auto saver = sway.startSaver({"-wayland"});
    ASSERT_TRUE(showsFrames(sway)) << saver->errorOutput();
    ASSERT_EQ(sway.run(pointer({"move", "3", "-4"})), 0);
    EXPECT_TRUE(showsMoreFrames(sway)) << saver->errorOutput();
    endsOnSigterm(*saver);
}

TEST(SaverOnSway, CoversOutputsAddedWhileItRuns) {
    const WaylandSession sway(Compositor::Sway, {"output HEADLESS-1 mode 640x480 position 0 0"});
    auto saver = sway.startSaver({"-wayland"});
    ASSERT_TRUE(showsFrames(sway)) << saver->errorOutput();
    ASSERT_EQ(sway.swaymsg({"create_output"}), 0);
    ASSERT_EQ(sway.swaymsg({"output", "HEADLESS-2", "mode", "800x600"}), 0);
    EXPECT_TRUE(showsFrames(sway, 2)) << saver->errorOutput();
    EXPECT_TRUE(showsScene(sway, "HEADLESS-2")) << saver->errorOutput();
    endsOnSigterm(*saver);
}

// The saver runs in a sway nested in another, whose two outputs are windows side by side on
// the outer one's output; closing one window removes that output.
TEST(SaverOnSway, RunsOnWhenAnOutputIsRemoved) {
    const WaylandSession outer(Compositor::Sway, {"output HEADLESS-1 mode 1280x480"});
    const WaylandSession sway(Compositor::Sway, {}, 2, &outer);
    auto saver = sway.startSaver({"-wayland"});
    ASSERT_TRUE(showsFrames(sway, 2)) << saver->errorOutput();
    ASSERT_EQ(outer.swaymsg({"[title=\"wlroots - WL-2\"]", "kill"}), 0);
    // It goes on drawing, on the one surface left.
    const auto onOneSurface = [&] {
        const std::vector<ShownFrame> frames = sway.frames();
        return frames.size() > 10 && surfacesOf({frames.end() - 10, frames.end()}).size() == 1;
    };
    EXPECT_TRUE(eventually(onOneSurface, signDeadline)) << saver->errorOutput();
    EXPECT_TRUE(showsMoreFrames(sway)) << saver->errorOutput();
    endsOnSigterm(*saver);
}

// Mesa's software renderer draws at most 16384 pixels across.
TEST(SaverOnSway, RefusesOutputsWiderThanOpenGlCanDraw) {
    const WaylandSession sway(Compositor::Sway,
                              {"output HEADLESS-1 mode 8200x64 position 0 0",
                               "output HEADLESS-2 mode 8200x64 position 8200 0"},
                              2);
    auto saver = sway.startSaver({"-wayland"});
    EXPECT_EQ(saver->waitForExit(signDeadline), 1);
    EXPECT_NE(saver->errorOutput().find("glowmites: the outputs span 16400x64 pixels, beyond the "),
              std::string::npos)
        << saver->errorOutput();
}

// Without an output there is nowhere to show the saver, its own window included: it says so
// in one line, and the compositor goes on (sway 1.7 crashes when a window is mapped then).
TEST(SaverOnSway, WithoutAnOutputSaysSoInEveryMode) {
    const WaylandSession sway(Compositor::Sway, {}, 0);
    for (const std::vector<std::string>& args : {std::vector<std::string>{"-wayland"},
                                                 {"-wayland", "-window"},
                                                 {"-layer", "background"}}) {
        SCOPED_TRACE(args.back());
        auto saver = sway.startSaver(args);
        EXPECT_EQ(saver->waitForExit(signDeadline), 1);
        const std::string said = saver->errorOutput();
        EXPECT_TRUE(said.starts_with("glowmites: the Wayland compositor \"") &&
                    said.ends_with("\" has no output\n") &&
                    std::count(said.begin(), said.end(), '\n') == 1)
            << said;
        EXPECT_EQ(sway.swaymsg({"-t", "get_version"}), 0) << "sway is gone";
    }
}

TEST(SaverOnSway, FollowsTheOutputScale) {
    const WaylandSession sway(Compositor::Sway, {"output HEADLESS-1 mode 800x600 scale 2"});
    // libwayland's trace of the saver's requests shows the buffer scale it sets.
    auto saver = sway.startSaver({"-wayland"}, "", {{"WAYLAND_DEBUG", "client"}});
    const auto setsScale = [&](int scale) {
        const std::string request = ".set_buffer_scale(" + std::to_string(scale) + ")";
        return eventually([&] { return saver->errorOutput().find(request) != std::string::npos; },
                          signDeadline);
    };
    // Every buffer has the output's 800 x 600 pixels: at scale 2 a surface of 400 x 300.
    const auto buffersFillTheOutput = [&](std::size_t from) {
        const std::vector<ShownFrame> frames = sway.frames();
        return frames.size() > from &&
               std::all_of(frames.begin() + from, frames.end(),
                           [](auto& f) { return f.width == 800 && f.height == 600; });
    };
    ASSERT_TRUE(showsFrames(sway));
    EXPECT_TRUE(setsScale(2));
    EXPECT_TRUE(buffersFillTheOutput(0));
    ASSERT_EQ(sway.swaymsg({"output", "HEADLESS-1", "scale", "1"}), 0);
    EXPECT_TRUE(setsScale(1));
    const std::size_t atScale1 = sway.frames().size();
    ASSERT_TRUE(showsMoreFrames(sway));
    EXPECT_TRUE(buffersFillTheOutput(atScale1));
    EXPECT_TRUE(showsScene(sway, "HEADLESS-1"));
    endsOnSigterm(*saver, false);
}

// What the README tells a sway user to add: swayidle starts the saver, and input ends it.
TEST(SaverOnSway, StartsFromSwayidleAndEndsOnInput) {
    const WaylandSession sway;
    auto idle = sway.start({"swayidle", "-w", "timeout", "1", "glowmites -wayland &"});
    // The key comes once the saver is up, however long a loaded machine takes to start it.
    auto keyboard = keyAfter(sway, 10s);
    EXPECT_TRUE(showsScene(sway, "HEADLESS-1")) << idle->errorOutput();
    waitForKey(*keyboard);
    // Gone at once; swayidle starts it again a second after the last input.
    EXPECT_TRUE(eventually([&] { return sway.screenshot("HEADLESS-1").litColouredPixels() == 0; },
                           within(2s), 50ms));
    EXPECT_TRUE(idle->running());
}

// The README's swayidle recipe, with short timeouts: the saver after the first, swaylock after
// the second while the saver still shows, and the saver gone once the locker shows. swayidle
// waits for each command (-w, so that the system sleeps only once locked); the saver runs in
// the background, or swayidle would wait for it and run the locker only once the user is back.
TEST(SaverOnSway, SwayidleRunsTheLockerOnTimeOverTheSaver) {
    const WaylandSession sway;
    auto keyboard = keyAfter(sway, 60s);  // there throughout, its key never typed
    // Long enough for the saver to be up by then.
    const std::chrono::milliseconds lockAfter = 1s + within(5s);
    auto idle = sway.startSaverStarter(
        {"swayidle", "-w", "timeout", "1", "glowmites -wayland &", "timeout",
         std::to_string(std::chrono::duration_cast<std::chrono::seconds>(lockAfter).count()),
         "swaylock -f", "before-sleep", "swaylock -f"});
    ASSERT_TRUE(showsFrames(sway)) << idle->errorOutput();
    ASSERT_TRUE(sway.processesRunning("/usr/bin/swaylock").empty()) << "locked before the saver";
    EXPECT_TRUE(eventually([&] { return !sway.processesRunning("/usr/bin/swaylock").empty(); },
                           lockAfter + within(10s)))
        << idle->errorOutput();
    EXPECT_TRUE(
        eventually([&] { return sway.processesRunning(sway.program()).empty(); }, within(10s)));
    EXPECT_TRUE(
        eventually([&] { return sway.screenshot("HEADLESS-1").litColouredPixels() == 0; }, 5s));
    // swayidle goes on, waiting for no command.
    EXPECT_TRUE(idle->running()) << idle->errorOutput();
    EXPECT_TRUE(eventually([&] { return idle->firstChild() == 0; }, within(10s)));
}

// As a lock screen runs it, below its own surface: input is the lock screen's, and only a
// signal ends the saver.
TEST(SaverOnSway, OnTheBackgroundLayerLeavesInputAlone) {
    const WaylandSession sway;
    auto keyboard = keyAfter(sway);
    auto saver = sway.startSaver({"-layer", "background"});
    ASSERT_TRUE(showsFrames(sway)) << saver->errorOutput();
    waitForKey(*keyboard);
    ASSERT_EQ(sway.run(pointer({"click"})), 0);
    EXPECT_TRUE(showsMoreFrames(sway)) << saver->errorOutput();
    endsOnSigterm(*saver);
}

// A surface the compositor does not show gets no frame callbacks: the saver draws nothing
// there meanwhile, yet neither hangs nor stops, and draws again once it is shown.
TEST(SaverOnSway, AHiddenWindowNeitherHangsNorStops) {
    const WaylandSession sway;
    auto saver = sway.startSaver({"-wayland", "-window"});
    ASSERT_TRUE(showsFrames(sway)) << saver->errorOutput();
    ASSERT_EQ(sway.swaymsg({"[app_id=glowmites]", "move", "scratchpad"}), 0);
    EXPECT_TRUE(eventually([&] { return sway.screenshot("HEADLESS-1").litColouredPixels() == 0; },
                           signDeadline));
    std::this_thread::sleep_for(1500ms);
    ASSERT_TRUE(saver->running()) << saver->errorOutput();
    ASSERT_EQ(sway.swaymsg({"[app_id=glowmites]", "scratchpad", "show"}), 0);
    EXPECT_TRUE(showsScene(sway, "HEADLESS-1")) << saver->errorOutput();
    endsOnSigterm(*saver);
}

TEST(SaverOnSway, AWindowOfItsOwnEndsOnAKeyOrWhenClosed) {
    const WaylandSession sway;
    for (const bool byKey : {true, false}) {
        SCOPED_TRACE(byKey ? "key" : "closed by sway");
        auto keyboard = byKey ? keyAfter(sway) : nullptr;
        auto saver = sway.startSaver({"-window", "-wayland"});
        ASSERT_TRUE(showsFrames(sway)) << saver->errorOutput();
        if (byKey)
            waitForKey(*keyboard);
        else
            ASSERT_EQ(sway.swaymsg({"[app_id=glowmites]", "kill"}), 0);
        EXPECT_EQ(saver->waitForExit(within(2s)), 0);
        EXPECT_EQ(saver->errorOutput(), "");
    }
}

// ---- Making way for a locker ---------------------------------------------------------------

// Whether `trace` (WAYLAND_DEBUG's) holds an event or request `message` of an `interface`
// object, whatever its id: "wl_keyboard@12.enter(" for ("wl_keyboard", "enter").
bool holdsMessage(const std::string& trace, const std::string& interface,
                  const std::string& message) {
    const std::string object = interface + "@";
    for (std::size_t at = trace.find(object); at != std::string::npos;
         at = trace.find(object, at + 1)) {
        const std::size_t id = at + object.size();
        const std::size_t idEnd = trace.find_first_not_of("0123456789", id);
        if (idEnd != id && idEnd != std::string::npos &&
            trace.compare(idEnd, message.size() + 2, "." + message + "(") == 0)
            return true;
    }
    return false;
}

// Whether `program`'s trace of its Wayland messages shows that message within 20 s.
bool traces(ChildProcess& program, const std::string& interface, const std::string& message) {
    return eventually([&] { return holdsMessage(program.errorOutput(), interface, message); },
                      within(20s));
}

// swaylock 1.7 on sway 1.7, which has no session lock, takes an overlay-layer surface on each
// output with the keyboard to itself. sway keeps the keyboard on the saver's older surface
// there unless the saver makes way; it then shows the locker's. The locker's trace says when it
// has the keyboard and what keys it gets.
TEST(SaverOnSway, StepsAsideQuietlyForALockerThatTakesTheKeyboard) {
    for (const int outputs : {1, 2}) {
        SCOPED_TRACE(std::to_string(outputs) + " outputs");
        const WaylandSession sway(Compositor::Sway, {}, outputs);
        auto keyboard = keyAfter(sway, 60s);  // there throughout, its key never typed
        auto saver = sway.startSaver({"-wayland"});
        ASSERT_TRUE(showsFrames(sway, outputs)) << saver->errorOutput();
        auto locker = sway.start({"swaylock"}, {{"WAYLAND_DEBUG", "client"}});
        EXPECT_EQ(saver->waitForExit(within(10s)), 0) << locker->errorOutput();
        EXPECT_EQ(saver->errorOutput(), "");
        EXPECT_TRUE(traces(*locker, "wl_keyboard", "enter")) << locker->errorOutput();
        EXPECT_TRUE(eventually(
            [&] { return sway.screenshot("HEADLESS-1").litColouredPixels() == 0; }, within(5s)));
        // The user's first key is the locker's.
        ASSERT_EQ(sway.run({"wtype", "x"}), 0);
        EXPECT_TRUE(traces(*locker, "wl_keyboard", "key")) << locker->errorOutput();
    }
}

// A window that opens while the saver runs is given the keyboard for a moment, which comes
// back at once: the saver's surfaces make way for younger ones, which take the keyboard again,
// and the pointer over them, without ending the saver.
TEST(SaverOnSway, KeepsTheKeyboardAndThePointerWhenAWindowOpens) {
    const WaylandSession sway;
    auto keyboard = keyAfter(sway, 60s);
    auto mouse = sway.start(pointer({"enter"}));
    auto saver = sway.startSaver({"-wayland"}, "", {{"WAYLAND_DEBUG", "client"}});
    ASSERT_TRUE(showsFrames(sway)) << saver->errorOutput();
    ASSERT_TRUE(traces(*saver, "wl_pointer", "enter")) << mouse->errorOutput();
    auto window = sway.start({"weston-simple-shm"}, {{"WAYLAND_DEBUG", "client"}});
    ASSERT_TRUE(traces(*window, "wl_surface", "attach")) << window->errorOutput();
    // The frames go to a younger surface, and only there.
    const std::string first = sway.frames().front().surface;
    const auto onAYoungerSurface = [&] {
        const std::vector<ShownFrame> frames = sway.frames();
        return frames.size() > 5 &&
               surfacesOf({frames.end() - 5, frames.end()}) ==
                   std::set<std::string>{frames.back().surface} &&
               frames.back().surface != first;
    };
    EXPECT_TRUE(eventually(onAYoungerSurface, within(20s))) << saver->errorOutput();
    EXPECT_TRUE(showsMoreFrames(sway));
    ASSERT_TRUE(saver->running());
    ASSERT_EQ(sway.run({"wtype", "x"}), 0);
    EXPECT_EQ(saver->waitForExit(within(2s)), 0);
}

// The settings are read once, so a broken file is reported once.
TEST(SaverOnSway, ReportsABrokenSettingsFileOnce) {
    const WaylandSession sway;
    auto saver = sway.startSaver({"-wayland"}, "not a registry file\r\n");
    ASSERT_TRUE(showsScene(sway, "HEADLESS-1")) << saver->errorOutput();
    endsOnSigterm(*saver, false);
    const std::string said = saver->errorOutput();
    EXPECT_NE(said.find("the settings keep their defaults\n"), std::string::npos) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
}

TEST(SaverOnSway, EndsWhenTheCompositorClosesItsSurfacesOrGoesAway) {
    const struct {
        const char* name;
        bool killed;  // else every output goes, and the saver's surfaces with them
        int status;
        const char* says;
    } cases[] = {{"closed", false, 0, ""},
                 {"gone", true, 1, "glowmites: lost the connection to the Wayland compositor\n"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const WaylandSession outer;
        WaylandSession sway(Compositor::Sway, {}, 2, &outer);
        auto saver = sway.startSaver({"-wayland"});
        ASSERT_TRUE(showsFrames(sway, 2)) << saver->errorOutput();
        const auto ended = Clock::now();
        if (c.killed)
            sway.kill();
        else
            ASSERT_EQ(outer.swaymsg({"[title=\"^wlroots - WL-\"]", "kill"}), 0);
        EXPECT_EQ(saver->waitForExit(within(5s)), c.status);
        EXPECT_LE(Clock::now() - ended, within(1s));
        EXPECT_EQ(saver->errorOutput(), c.says);
    }
}

// ---- Settings that multiply ----------------------------------------------------------------

class CombinedSettingsOnSway : public testing::TestWithParam<SettingsCombination> {};

TEST_P(CombinedSettingsOnSway, AKeyOrSigtermEndsTheSaverWithinASecond) {
    const WaylandSession sway;
    for (const bool byKey : {true, false}) {
        SCOPED_TRACE(byKey ? "key" : "SIGTERM");
        // The key comes after the warm-up, long enough for the Tails to grow to full length.
        auto keyboard = byKey ? keyAfter(sway, 2500ms) : nullptr;
        auto saver = sway.startSaver({"-wayland"}, registryFileWith(GetParam().values));
        if (!byKey)
            std::this_thread::sleep_for(2500ms);
        ASSERT_TRUE(saver->running()) << saver->errorOutput();
        if (byKey)
            waitForKey(*keyboard);
        else
            saver->signal(SIGTERM);
        const auto sent = Clock::now();
        EXPECT_EQ(saver->waitForExit(within(5s)), 0);
        const auto took = std::chrono::duration<double>(Clock::now() - sent);
        EXPECT_LE(took, within(1s));
        std::printf("%s: ended %.3f s after the %s\n", GetParam().name, took.count(),
                    byKey ? "key" : "signal");
    }
}

INSTANTIATE_TEST_SUITE_P(Combined, CombinedSettingsOnSway, testing::ValuesIn(hostileCombinations()),
                         [](const testing::TestParamInfo<SettingsCombination>& info) {
                             return std::string(info.param.name);
                         });

// ---- Without a layer shell -----------------------------------------------------------------

// weston's pixman renderer blends a surface with what lies below it by the alpha of its
// buffer, unless the surface says it is opaque: the picture must be the scene's own, opaque and
// black where it has no light.
TEST(SaverOnWeston, FallsBackToAnOpaqueFullScreenWindow) {
    const WaylandSession weston(Compositor::Weston);
    auto saver = weston.startSaver({"-wayland"});
    ASSERT_TRUE(showsFrames(weston)) << saver->errorOutput();
    Screenshot shot;
    EXPECT_TRUE(eventually(
        [&] {
            shot = weston.screenshot();
            return shot.litColouredPixels() >= litPixelsOfAScene;
        },
        signDeadline, 200ms))
        << saver->errorOutput();
    EXPECT_EQ(shot.translucentPixels, 0);
    EXPECT_GE(shot.blackPixels(), shot.width * shot.height / 2);
    endsOnSigterm(*saver);
}

// ---- A compositor that does not answer --------------------------------------------------------

// A folder anyone can write in, for the camera probe's log of a saver that may run as another
// user; removed afterwards.
class OpenFolder {
  public:
    OpenFolder() {
        char name[] = "/tmp/glowmites-log-XXXXXX";
        if (!mkdtemp(name))
            throw std::runtime_error("cannot make a folder for the log");
        path_ = name;
        std::filesystem::permissions(path_, std::filesystem::perms::all);
    }
    ~OpenFolder() { std::filesystem::remove_all(path_); }
    OpenFolder(const OpenFolder&) = delete;
    OpenFolder& operator=(const OpenFolder&) = delete;

    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

// Stops the compositor for as long as it lives, so that its clients wait unanswered.
class StoppedCompositor {
  public:
    explicit StoppedCompositor(WaylandSession& session) : session_(session) {
        session_.signal(SIGSTOP);
    }
    ~StoppedCompositor() { session_.signal(SIGCONT); }
    StoppedCompositor(const StoppedCompositor&) = delete;
    StoppedCompositor& operator=(const StoppedCompositor&) = delete;

  private:
    WaylandSession& session_;
};

// A daemon that ends its saver with a signal relies on it going at once, even while the saver
// waits inside EGL or libwayland on a compositor that does not answer.
TEST(SaverOnSway, AStopSignalEndsTheSaverAtOnceWhileTheCompositorIsStopped) {
    WaylandSession sway;
    const OpenFolder folder;
    for (const int stopSignal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(strsignal(stopSignal));
        const std::string log = folder.path() + "/frames.log";
        std::filesystem::remove(log);
        auto saver = sway.startSaver({"-wayland"}, "", cameraProbeLoggingTo(log));
        ASSERT_TRUE(framesLoggedWithin(log, 3, signDeadline)) << saver->errorOutput();
        const StoppedCompositor stopped(sway);
        ASSERT_TRUE(framesStopWithin(log, signDeadline));
        const auto sent = Clock::now();
        saver->signal(stopSignal);
        EXPECT_EQ(saver->waitForExit(within(5s)), 0);
        EXPECT_LE(Clock::now() - sent, within(1s));
        EXPECT_EQ(saver->errorOutput(), "");
    }
}

// A frame that took long because the compositor was stopped is no sign of slow drawing: the
// default scene's Tails stay whole, and nothing is said of them.
TEST(SaverOnSway, APauseOfTheCompositorIsNotTakenForSlowDrawing) {
    WaylandSession sway;
    const OpenFolder folder;
    const std::string log = folder.path() + "/frames.log";
    auto saver = sway.startSaver({"-wayland"}, "", cameraProbeLoggingTo(log));
    // Enough frames after a pause for a cut to show: the user is told after 20 shortened ones.
    const auto drawsOn = [&] {
        return framesLoggedWithin(log, readCameraLog(log).size() + 100, signDeadline);
    };
    ASSERT_TRUE(drawsOn()) << saver->errorOutput();
    {
        const StoppedCompositor stopped(sway);
        ASSERT_TRUE(framesStopWithin(log, signDeadline));
        std::this_thread::sleep_for(5s);
    }
    ASSERT_TRUE(drawsOn()) << saver->errorOutput();
    endsOnSigterm(*saver);
}

// ---- Runs that cannot start ----------------------------------------------------------------

TEST(SaverOnWayland, RunsThatCannotStartSayWhy) {
    const WaylandSession weston(Compositor::Weston);
    const struct {
        std::vector<std::string> args;
        std::vector<std::string> environment;
        int status;
        const char* says;
    } cases[] = {
        {{"-wayland"},
         {"WAYLAND_DISPLAY=no-such-compositor"},
         1,
         "cannot connect to the Wayland compositor \"no-such-compositor\""},
        {{"-layer", "background"}, {}, 1, "has no layer shell for -layer background"},
        {{"-wayland"}, {"__EGL_VENDOR_LIBRARY_FILENAMES=/nonexistent.json"}, 1, "no EGL"},
        {{"-wayland", "-root"}, {}, 2, "not on an X window"},
        {{"-layer", "top"}, {}, 2, "\"top\" is not a layer"},
        {{"-layer", "background", "-window"}, {}, 2, "does not go with -window"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> argv = {"env"};
        argv.insert(argv.end(), c.environment.begin(), c.environment.end());
        argv.push_back(weston.program());
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        auto saver = weston.start(argv);
        EXPECT_EQ(saver->waitForExit(signDeadline), c.status) << c.args[0];
        EXPECT_NE(saver->errorOutput().find(c.says), std::string::npos)
            << c.args[0] << ": " << saver->errorOutput();
    }
}

}  // namespace
