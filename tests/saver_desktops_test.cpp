// The saver on each Wayland desktop, started headless: KWin's virtual backend, gnome-shell (which
// has no layer shell, so the saver's full-screen windows are what GNOME users get), cage, sway
// and weston, each over a grey window of the tests' own. On each: every output shows its own part
// of the one scene, opaque on its black background; SIGTERM ends the saver at once; and where
// the desktop can inject input, a key or a click ends it.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "support/deadlines.h"
#include "support/desktop_session.h"
#include "support/eventually.h"
#include "support/wayland_session.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Frames on each surface before its output's picture is taken: the desktop may still show what
// came before the first few.
constexpr int framesShown = 10;

struct DesktopCase {
    const char* name;
    Desktop desktop;
    int outputs;
};

void PrintTo(const DesktopCase& c, std::ostream* out) {
    *out << c.name;
}

std::string nameOf(const testing::TestParamInfo<DesktopCase>& info) {
    return info.param.name;
}

bool samePixels(const DesktopPicture& a, const DesktopPicture& b) {
    return std::equal(a.shot.pixels.begin(), a.shot.pixels.end(), b.shot.pixels.begin(),
                      b.shot.pixels.end(), [](const Rgb& p, const Rgb& q) {
                          return p.red == q.red && p.green == q.green && p.blue == q.blue;
                      });
}

// What output `index` shows once the scene lights it: its swarms may be elsewhere for a moment.
DesktopPicture litPicture(const DesktopSession& session, int index) {
    DesktopPicture picture;
    eventually(
        [&] {
            picture = session.picture(index);
            return picture.shot.litColouredPixels() >= litPixelsOfAScene;
        },
        signDeadline, 100ms);
    return picture;
}

void endsOnSigterm(ChildProcess& saver) {
    ASSERT_TRUE(saver.running()) << saver.errorOutput();
    const auto sent = Clock::now();
    saver.signal(SIGTERM);
    EXPECT_EQ(saver.waitForExit(within(5s)), 0);
    const auto took = std::chrono::duration<double>(Clock::now() - sent);
    EXPECT_LE(took, within(1s));
    EXPECT_EQ(saver.errorOutput(), "");
    std::printf("ended %.3f s after SIGTERM\n", took.count());
}

class SaverOnDesktop : public testing::TestWithParam<DesktopCase> {};

TEST_P(SaverOnDesktop, ShowsItsOwnPartOfTheSceneOnEveryOutputOpaqueOnBlack) {
    const DesktopCase& c = GetParam();
    DesktopSession session(c.desktop, c.outputs);
    auto saver = session.startSaver({"-wayland"});
    // cage lays every window over all its outputs: one of the saver's shows the whole scene.
    const int surfaces = c.desktop == Desktop::Cage ? 1 : c.outputs;
    ASSERT_TRUE(session.waitForFrames(surfaces, framesShown, signDeadline)) << saver->errorOutput();
    std::vector<DesktopPicture> pictures;
    for (int i = 0; i < c.outputs; ++i) {
        SCOPED_TRACE("output " + std::to_string(i));
        pictures.push_back(litPicture(session, i));
        const DesktopPicture& picture = pictures.back();
        EXPECT_EQ(picture.shot.width, session.outputWidth());
        EXPECT_EQ(picture.shot.height, session.outputHeight());
        EXPECT_GE(picture.shot.litColouredPixels(), litPixelsOfAScene) << picture.describe();
        EXPECT_TRUE(picture.opaqueOnBlack()) << picture.describe();
    }
    // The same picture twice would be the scene drawn twice, not one scene across both.
    if (pictures.size() == 2) {
        EXPECT_FALSE(samePixels(pictures[0], pictures[1]));
    }
    endsOnSigterm(*saver);
}

INSTANTIATE_TEST_SUITE_P(Desktops, SaverOnDesktop,
                         testing::Values(DesktopCase{"KWin", Desktop::KWin, 2},
                                         DesktopCase{"GnomeShell", Desktop::GnomeShell, 2},
                                         DesktopCase{"Cage", Desktop::Cage, 2},
                                         DesktopCase{"Sway", Desktop::Sway, 2},
                                         DesktopCase{"Weston", Desktop::Weston, 1}),
                         nameOf);

// KWin offers fractional scales: at 1.5, an output of 640x480 logical units has 960x720 pixels,
// and the saver draws the scene at those, straight onto the surface, rather than at a whole
// scale (wl_output's 2, or the 1 KWin says of a surface at first) and copied onto it.
TEST(SaverOnKWin, DrawsAtTheOutputsFractionalScale) {
    DesktopSession session(Desktop::KWin, 1, nullptr, 1.5);
    ASSERT_EQ(session.outputWidth(), 960);
    auto saver = session.startSaver({"-wayland"});
    ASSERT_TRUE(session.waitForFrames(1, framesShown, within(30s))) << saver->errorOutput();
    // KWin may say scale 1 before the surface is on its output, and the first frame at 1.5 is
    // copied from the scene drawn offscreen for that.
    const std::vector<ShownFrame> frames = session.frames();
    for (const ShownFrame& frame : frames) {
        EXPECT_LE(frame.width, session.outputWidth());
        EXPECT_LE(frame.height, session.outputHeight());
        if (frame.part) {
            EXPECT_LE((*frame.part)[2], session.outputWidth());
            EXPECT_LE((*frame.part)[3], session.outputHeight());
        }
    }
    EXPECT_FALSE(frames.back().part) << "the scene is still copied";
    const DesktopPicture picture = litPicture(session, 0);
    EXPECT_EQ(picture.shot.width, session.outputWidth());
    EXPECT_EQ(picture.shot.height, session.outputHeight());
    EXPECT_TRUE(picture.opaqueOnBlack()) << picture.describe();
    endsOnSigterm(*saver);
}

// cage ends with its last output, and the saver with it: quietly with status 0 when it sees the
// last output go, as it does when outputs go one by one; if cage closes the connection before
// the saver reads that, it says the compositor is gone and ends with 1.
TEST(SaverOnCage, EndsWhenCageEndsWithItsLastOutput) {
    const DesktopSession outer(Desktop::Sway);
    const DesktopSession cage(Desktop::Cage, 1, &outer);
    auto saver = cage.startSaver({"-wayland"});
    ASSERT_TRUE(cage.waitForFrames(1, framesShown, signDeadline)) << saver->errorOutput();
    const auto closed = Clock::now();
    outer.closeWindowsOf(cage);
    const std::optional<int> status = saver->waitForExit(within(5s));
    EXPECT_LE(Clock::now() - closed, within(1s));
    if (status == 1) {
        EXPECT_EQ(saver->errorOutput(),
                  "glowmites: lost the connection to the Wayland compositor\n");
    } else {
        EXPECT_EQ(status, 0);
        EXPECT_EQ(saver->errorOutput(), "");
    }
}

// A cage nested in sway has an output for each of its windows there, and they go with their
// windows. When one goes, the output that stays still shows the scene: on the saver's one
// window, made the size of that output, or on a window of its own if the one went with it.
TEST(SaverOnCage, ShowsTheSceneOnTheOutputThatStaysWhenTheOtherGoes) {
    const DesktopSession outer(Desktop::Sway);
    const DesktopSession cage(Desktop::Cage, 2, &outer);
    auto saver = cage.startSaver({"-wayland"});
    ASSERT_TRUE(cage.waitForFrames(1, framesShown, within(30s))) << saver->errorOutput();
    outer.closeWindowsOf(cage, true);
    const std::size_t before = cage.frames().size();
    const auto oneOutputsFrames = [&] {
        const std::vector<ShownFrame> frames = cage.frames();
        return std::count_if(frames.begin() + static_cast<long>(before), frames.end(),
                             [&](const ShownFrame& f) {
                                 return f.width == cage.outputWidth() &&
                                        f.height == cage.outputHeight();
                             }) >= framesShown;
    };
    ASSERT_TRUE(eventually(oneOutputsFrames, within(30s))) << saver->errorOutput();
    const DesktopPicture picture = litPicture(outer, 0);
    EXPECT_TRUE(picture.opaqueOnBlack()) << picture.describe();
    endsOnSigterm(*saver);
}

// When an output of cage's changes size, cage sizes the saver's window to a layout only partly
// changed (the old width, the new height: 1280x600, where 800x600 and 640x480 side by side span
// 1440x600), and says no more. The saver sees that the window no longer lies over every output
// and gives the other output a window again, which cage lays over the whole new layout. (sway
// resizes only its full-screen window of cage's; the one behind keeps its size.)
TEST(SaverOnCage, ShowsTheSceneOverTheWholeLayoutWhenAnOutputChangesSize) {
    const DesktopSession outer(Desktop::Sway);
    const DesktopSession cage(Desktop::Cage, 2, &outer);
    auto saver = cage.startSaver({"-wayland"});
    ASSERT_TRUE(cage.waitForFrames(1, framesShown, within(30s))) << saver->errorOutput();
    ASSERT_EQ(outer.swaymsg({"output", "HEADLESS-1", "mode", "800x600"}), 0);
    const auto wholeLayoutsFrames = [&] {
        const std::vector<ShownFrame> frames = cage.frames();
        return std::count_if(frames.begin(), frames.end(), [&](const ShownFrame& f) {
                   return f.width == 800 + cage.outputWidth() && f.height == 600;
               }) >= framesShown;
    };
    ASSERT_TRUE(eventually(wholeLayoutsFrames, within(30s))) << saver->errorOutput();
    endsOnSigterm(*saver);
}

// The idle mode on each desktop's own idle source: KWin's ext-idle-notify, gnome-shell's idle
// monitor, cage's KDE idle protocol. Two seconds without input bring the saver over the output,
// and it stays while the session is idle (cage counts the saver's own window as activity, which
// must not end it); activity ends it and the next spell brings another. SIGTERM ends the idle
// mode and its saver.
class IdleModeOnDesktop : public testing::TestWithParam<DesktopCase> {};

TEST_P(IdleModeOnDesktop, StartsTheSaverWhenIdleKeepsItAndAgainAfterActivity) {
    const DesktopCase& c = GetParam();
    DesktopSession session(c.desktop, c.outputs);
    const auto started = Clock::now();
    auto idle = session.startSaver({"-idle", "-timeout", "2"});
    ASSERT_TRUE(eventually([&] { return idle->firstChild() != 0; }, signDeadline))
        << idle->errorOutput();
    // The compositor counts the timeout from the idle mode's own start, which under load can
    // itself take a second: the bound is the timeout and a second for each.
    EXPECT_LE(Clock::now() - started, within(4s)) << "not within the timeout and two seconds";
    ASSERT_TRUE(session.waitForFrames(c.outputs, framesShown, signDeadline)) << idle->errorOutput();
    const pid_t first = idle->firstChild();
    // Longer than the idle mode's doubts about a "resumed" and than the timeout: still idle,
    // still the first saver, still drawing.
    std::this_thread::sleep_for(3s);
    EXPECT_EQ(idle->firstChild(), first) << "the saver ended while idle: " << idle->errorOutput();
    EXPECT_TRUE(session.waitForFrames(c.outputs, framesShown * 2, signDeadline));

    // cage has no virtual keyboard, but counts a window that maps as activity: once the saver
    // shows, that ends it as input does.
    std::unique_ptr<ChildProcess> window;
    if (session.takesInput())
        session.pressKey();
    else
        window = session.startSaver({"-wayland"});
    EXPECT_TRUE(eventually([&] { return idle->firstChild() != first; }, within(5s)))
        << "the activity did not end the saver: " << idle->errorOutput();
    ASSERT_TRUE(eventually([&] { return idle->firstChild() != 0; }, signDeadline))
        << "no saver in the next idle spell: " << idle->errorOutput();
    EXPECT_NE(idle->firstChild(), first);
    const pid_t saver = idle->firstChild();
    const auto sent = Clock::now();
    idle->signal(SIGTERM);
    EXPECT_EQ(idle->waitForExit(within(5s)), 0);
    EXPECT_TRUE(eventually([&] { return processEnded(saver); }, within(1s)));
    EXPECT_LE(Clock::now() - sent, within(1s));
    EXPECT_EQ(idle->errorOutput(), "");
}

// cage has no virtual keyboard: there the activity is another window.
INSTANTIATE_TEST_SUITE_P(Desktops, IdleModeOnDesktop,
                         testing::Values(DesktopCase{"KWin", Desktop::KWin, 1},
                                         DesktopCase{"GnomeShell", Desktop::GnomeShell, 1},
                                         DesktopCase{"CageWithoutVirtualInput", Desktop::Cage, 1}),
                         nameOf);

class InputOnDesktop : public testing::TestWithParam<DesktopCase> {};

TEST_P(InputOnDesktop, AKeyOrAClickEndsTheSaver) {
    DesktopSession session(GetParam().desktop);
    if (!session.takesInput())
        GTEST_SKIP() << GetParam().name << " has no virtual keyboard or pointer to inject with";
    for (const bool byKey : {true, false}) {
        SCOPED_TRACE(byKey ? "key" : "click");
        auto saver = session.startSaver({"-wayland"});
        ASSERT_TRUE(session.waitForFrames(1, framesShown, signDeadline)) << saver->errorOutput();
        if (byKey)
            session.pressKey();
        else
            session.click();
        // The desktop's own injection (a D-Bus call on gnome-shell) takes what a loaded machine
        // makes it take; how soon the saver ends once input reaches it is measured on sway.
        EXPECT_EQ(saver->waitForExit(signDeadline), 0) << saver->errorOutput();
        EXPECT_EQ(saver->errorOutput(), "");
    }
}

// Input on sway is tested with sway's own virtual devices in the saver's Wayland tests.
INSTANTIATE_TEST_SUITE_P(Desktops, InputOnDesktop,
                         testing::Values(DesktopCase{"KWin", Desktop::KWin, 1},
                                         DesktopCase{"GnomeShell", Desktop::GnomeShell, 1},
                                         DesktopCase{"CageWithoutVirtualInput", Desktop::Cage, 1},
                                         DesktopCase{"WestonWithoutVirtualInput", Desktop::Weston,
                                                     1}),
                         nameOf);

}  // namespace
