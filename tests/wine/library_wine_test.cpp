// The screen-saver library under Wine, with a test saver that clears its window to one colour
// and reports on stdout what the library hands it.

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sstream>
#include <thread>

#include "saver_runs.h"
#include "support/eventually.h"

namespace {

// The test saver's clear colour (1, 0.625, 0.125) as the X server stores it.
constexpr std::uint32_t testSaverColour = 0xFF9F20;

std::string testSaver() {
    return WineSession::windowsBuildFile("tests/win32/library_test_saver.scr");
}

// The parameterized suites below derive from this class as well as from WithParamInterface, so
// they share its skip check and its wait. gtest builds a new fixture, and with it a new Wine
// session, for each test.
class LibraryTest : public testing::Test {
  protected:
    void SetUp() override {
        if (!std::filesystem::exists(testSaver()) || !std::filesystem::exists(probeProgram()))
            GTEST_SKIP() << "the Windows test programs are not built: run scripts/build-windows";
    }

    // Waits until nearly all of the screen shows the test saver's colour.
    bool waitForFullScreen() {
        return eventually(
            [&] {
                const Picture screen = wine.screen().captureScreen();
                // On a screen of 800 by 600 this asks for 456000 of the 480000 pixels.
                return screen.pixelsOf(testSaverColour) >= 0.95 * screen.pixels.size();
            },
            startTimeout, 200ms);
    }

    WineSession wine;
};

// ---- Full screen ---------------------------------------------------------------------------

TEST_F(LibraryTest, FullScreenSaverIsATopMostPopUpCoveringTheScreenWithoutCursor) {
    wine.xdotool({"mousemove", "400", "300"});
    // Without a cursor to begin with, the check at the end that it is hidden would prove nothing.
    ASSERT_TRUE(wine.screen().cursorIsVisible()) << "the X server shows no cursor to begin with";
    auto saver = wine.start("saver", testSaver(), {"/s"});
    const auto created = saver->waitForLine("create", startTimeout);
    ASSERT_TRUE(created) << describe(*saver);
    // The whole line is compared, so the rectangle ties this test to a virtual screen of 800 by
    // 600.
    EXPECT_EQ(*created,
              "create class=WindowsScreenSaverClass rect=0,0,800,600 child=0 popup=1 topmost=1");
    EXPECT_TRUE(waitForFullScreen()) << "the saver's colour does not fill the screen";
    // Asked after the wait for the colour, when the saver's window is up and covers the pointer.
    EXPECT_FALSE(wine.screen().cursorIsVisible()) << "the cursor shows over the saver";
}

struct InputCase {
    const char* name;
    std::vector<std::vector<std::string>> input;  // xdotool commands
    bool closes;
};

void PrintTo(const InputCase& c, std::ostream* out) {
    *out << c.name;
}

class FullScreenInputTest : public LibraryTest, public testing::WithParamInterface<InputCase> {};

TEST_P(FullScreenInputTest, ClosesOnlyOnRealInput) {
    // The pointer moves in the table are measured from this place, so the two must change
    // together.
    wine.xdotool({"mousemove", "400", "300"});
    auto saver = wine.start("saver", testSaver(), {"/s"});
    // Input sent before the window fills the screen might not reach the saver.
    ASSERT_TRUE(waitForFullScreen()) << describe(*saver);
    for (const auto& command : GetParam().input)
        wine.xdotool(command);
    if (GetParam().closes) {
        EXPECT_EQ(saver->waitForExit(closeTimeout), 0) << describe(*saver);
        EXPECT_NE(saver->output().find("destroy quit-posted=1"), std::string::npos)
            << "WM_DESTROY must come once the quit message is posted\n"
            << describe(*saver);
    } else {
        // Staying open can only be shown by waiting: a saver that wrongly closes gets two seconds
        // to do so.
        std::this_thread::sleep_for(2s);
        EXPECT_TRUE(saver->running()) << describe(*saver);
    }
}

// The distance must count from where the pointer was at the start, not from its last place. The
// small steps are 3 pixels each but end 6 to the right of the start and close the saver, while the
// jitter jumps 4 to the left between its two places, never leaves the start by more than 3 and
// must not close it. The last argument makes the test names from `name`, so these must be unique
// and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Input, FullScreenInputTest,
    testing::Values(InputCase{"Key", {{"key", "x"}}, true},
                    InputCase{"ModifierKey", {{"key", "shift"}}, true},
                    InputCase{"LeftButton", {{"click", "1"}}, true},
                    InputCase{"RightButton", {{"click", "3"}}, true},
                    InputCase{"PointerMovedAway", {{"mousemove", "460", "300"}}, true},
                    InputCase{"PointerMovedAwayInSmallSteps",
                              {{"mousemove", "403", "300"}, {"mousemove", "406", "303"}},
                              true},
                    InputCase{"NoInput", {}, false},
                    InputCase{"PointerJitter",
                              {{"mousemove", "402", "301"}, {"mousemove", "398", "303"}},
                              false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LibraryTest, FullScreenSaverSwallowsSystemCommandsThatWouldEndOrReplaceIt) {
    auto saver = wine.start("saver", testSaver(), {"/s"});
    ASSERT_TRUE(waitForFullScreen()) << describe(*saver);
    // SC_SCREENSAVE, SC_CLOSE, SC_NEXTWINDOW, SC_PREVWINDOW, SC_TASKLIST, then SC_RESTORE,
    // which is harmless and must reach the saver.
    for (const char* command : {"0xF140", "0xF060", "0xF040", "0xF050", "0xF130", "0xF120"}) {
        // The command is part of the label, so each sender writes to output files of its own.
        auto sender = wine.start(std::string("syscommand-") + command, probeProgram(),
                                 {"syscommand", command});
        // Each sender must end before the next one starts, which keeps the commands in order.
        ASSERT_EQ(sender->waitForExit(startTimeout), 0) << describe(*sender);
    }
    std::this_thread::sleep_for(1s);
    EXPECT_TRUE(saver->running()) << describe(*saver);
    std::istringstream lines(saver->output());
    std::vector<std::string> seen;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("syscommand", 0) == 0)
            seen.push_back(line);
    }
    // The one line expected also proves that commands arrive at all: an empty list would look the
    // same whether the library swallowed them or nothing was sent.
    EXPECT_EQ(seen, std::vector<std::string>{"syscommand 0xf120"});
}

// ---- Preview -------------------------------------------------------------------------------

class PreviewTest : public LibraryTest, public testing::WithParamInterface<const char*> {};

TEST_P(PreviewTest, FillsTheParentIgnoresInputAndEndsWithTheParent) {
    HostedSaver hosted;
    auto host = startHost(wine, testSaver(), GetParam(), hosted);
    ASSERT_NE(hosted.handle, 0u) << describe(*host);
    // The saver's own lines are read from the host's output, as the host is the program the test
    // started.
    const auto created = host->waitForLine("create", startTimeout);
    ASSERT_TRUE(created) << describe(*host);
    std::ostringstream expected;
    // The child must lie exactly over the host's area, so its rectangle is built from the values
    // in `hosted`.
    expected << "create class=WindowsScreenSaverClass rect=" << hosted.x << ',' << hosted.y << ','
             << hosted.width << ',' << hosted.height << " child=1 popup=0 topmost=0";
    EXPECT_EQ(*created, expected.str());
    ASSERT_TRUE(host->waitForLine("first-timer", startTimeout)) << describe(*host);
    const auto drawnShare = [&] {
        const Picture preview =
            wine.previewContents(hosted.x, hosted.y, hosted.width, hosted.height);
        // The cast to double keeps the division from cutting a share below 1 down to 0.
        return preview.pixelsOf(testSaverColour) / double(hosted.width * hosted.height);
    };
    // The saver reports its first timer tick before it paints in it.
    EXPECT_TRUE(eventually([&] { return drawnShare() > 0.95; }, startTimeout, 200ms))
        << "the saver does not fill its preview window: " << drawnShare();

    const std::string insideX = std::to_string(hosted.x + hosted.width / 2);
    const std::string insideY = std::to_string(hosted.y + hosted.height / 2);
    // One xdotool call moves the pointer into the preview, clicks, presses a key and moves out
    // again. Such input ends the full-screen saver but must not end a preview.
    wine.xdotool(
        {"mousemove", insideX, insideY, "click", "1", "key", "x", "mousemove", "10", "10"});
    std::this_thread::sleep_for(1s);
    // The host reports "saver-exit" once the saver has ended, so the line must still be missing
    // here.
    EXPECT_EQ(host->output().find("saver-exit"), std::string::npos) << "input ended the preview\n"
                                                                    << describe(*host);
    EXPECT_GT(drawnShare(), 0.95) << "the preview stopped drawing after input";

    host->writeLine("close");
    EXPECT_TRUE(host->waitForLine("saver-exit 0 window-open=0", closeTimeout)) << describe(*host);
    EXPECT_EQ(host->waitForExit(closeTimeout), 0) << describe(*host);
}

// The handle follows right after this text, so each form carries its own separator, a blank or a
// colon.
INSTANTIATE_TEST_SUITE_P(Forms, PreviewTest, testing::Values("/p ", "/p:", "-P "));

TEST_F(LibraryTest, PreviewFollowsTheSizeOfItsParent) {
    HostedSaver hosted;
    auto host = startHost(wine, testSaver(), "/p ", hosted);
    // The saver must be drawing before the resize, so that the new size reaches a running preview.
    ASSERT_TRUE(host->waitForLine("first-timer", startTimeout)) << describe(*host);
    ASSERT_TRUE(resizeHost(*host, 560, 420, hosted)) << describe(*host);
    // The share below is measured with these values, so they must be the new size; with the old
    // one, an unfilled border would go unseen.
    ASSERT_EQ(hosted.width, 560);
    ASSERT_EQ(hosted.height, 420);
    EXPECT_TRUE(host->waitForLine("size 560 420", startTimeout)) << describe(*host);
    // `hosted` is captured by reference and read at each call.
    const auto drawnShare = [&] {
        const Picture preview =
            wine.previewContents(hosted.x, hosted.y, hosted.width, hosted.height);
        return preview.pixelsOf(testSaverColour) / double(hosted.width * hosted.height);
    };
    EXPECT_TRUE(eventually([&] { return drawnShare() > 0.95; }, startTimeout, 200ms))
        << "the saver does not fill its grown preview window: " << drawnShare();
    host->writeLine("close");
    EXPECT_TRUE(host->waitForLine("saver-exit 0 window-open=0", closeTimeout)) << describe(*host);
}

TEST_F(LibraryTest, PreviewEndsWhenItsHostDiesWithoutClosingIt) {
    HostedSaver hosted;
    auto host = startHost(wine, testSaver(), "/p ", hosted);
    ASSERT_TRUE(host->waitForLine("first-timer", startTimeout)) << describe(*host);
    // SIGKILL cannot be handled, so the host gets no chance to close its window or to tell the
    // saver.
    host->signal(SIGKILL);  // the program alone, as if it had crashed
    host->waitForExit(closeTimeout);
    // With the host dead, no "saver-exit" line can come. The end of the saver shows only in no
    // program being left in the Wine session.
    EXPECT_TRUE(wine.waitForAllProgramsToEnd(closeTimeout + 10s))
        << "the saver outlived the window it draws in";
}

// ---- Settings and other runs ---------------------------------------------------------------

class SettingsTest : public LibraryTest, public testing::WithParamInterface<const char*> {};

TEST_P(SettingsTest, OpensDialog2003AfterRegisteringDialogClasses) {
    std::vector<std::string> arguments;
    // The empty form must start the saver with no argument at all, not with one empty argument.
    if (*GetParam())
        arguments.push_back(GetParam());
    auto saver = wine.start("settings", testSaver(), arguments);
    const auto opened = saver->waitForLine("dialog owner", startTimeout);
    ASSERT_TRUE(opened) << describe(*saver);
    // The owner is 0 because none of these forms names a window.
    EXPECT_EQ(*opened, "dialog owner=0 classes-registered=1 name=Library Test Saver");
    wine.focusWindow("Library Test Settings");
    wine.xdotool({"key", "Return"});
    EXPECT_EQ(saver->waitForExit(closeTimeout), 0) << describe(*saver);
    // Return ends the dialog with 1, the value of IDOK; Escape gives 2, IDCANCEL, in the next
    // test.
    EXPECT_NE(saver->output().find("dialog end 1"), std::string::npos) << describe(*saver);
}

INSTANTIATE_TEST_SUITE_P(Forms, SettingsTest, testing::Values("", "/c", "-C"));

TEST_F(LibraryTest, SettingsDialogIsOwnedByTheWindowGiven) {
    HostedSaver hosted;
    auto host = startHost(wine, testSaver(), "/c:", hosted);
    ASSERT_NE(hosted.handle, 0u) << describe(*host);
    const auto opened = host->waitForLine("dialog owner", startTimeout);
    ASSERT_TRUE(opened) << describe(*host);
    // The handle given after "/c:" must come back as the dialog's owner, in decimal.
    EXPECT_EQ(*opened, "dialog owner=" + std::to_string(hosted.handle) +
                           " classes-registered=1 name=Library Test Saver");
    wine.focusWindow("Library Test Settings");
    wine.xdotool({"key", "Escape"});
    // Unlike in the preview tests, the host's window is still open when the saver ends, since only
    // the dialog was closed.
    EXPECT_TRUE(host->waitForLine("saver-exit 0 window-open=1", closeTimeout)) << describe(*host);
    EXPECT_NE(host->output().find("dialog end 2"), std::string::npos) << describe(*host);
}

struct RunCase {
    std::vector<std::string> arguments;
    int status;
    const char* message;  // expected on stderr; empty for none
};

// gtest prints this for the parameter; the arguments are joined by blanks as on a command line.
void PrintTo(const RunCase& c, std::ostream* out) {
    for (const auto& argument : c.arguments)
        *out << argument << ' ';
}

class RunTest : public LibraryTest, public testing::WithParamInterface<RunCase> {};

TEST_P(RunTest, EndsWithoutAWindow) {
    auto saver = wine.start("saver", testSaver(), GetParam().arguments);
    EXPECT_EQ(saver->waitForExit(startTimeout), GetParam().status) << describe(*saver);
    // The test saver prints a line when its window is created, so empty output shows that there
    // was none.
    EXPECT_EQ(saver->output(), "") << "no window may have been created";
    const std::string message = GetParam().message;
    if (message.empty()) {
        // Wine writes messages of its own to stderr, so the check looks for the saver's prefix and
        // does not ask for empty output.
        EXPECT_EQ(saver->errorOutput().find("glowmites:"), std::string::npos) << describe(*saver);
    } else {
        EXPECT_NE(saver->errorOutput().find(message), std::string::npos) << describe(*saver);
    }
}

// The status tells the failures apart: 2 for a command line that cannot be parsed, and 1 for "/p
// 424242", which parses but names no usable window. The password forms end with 0 and without a
// message.
INSTANTIATE_TEST_SUITE_P(Arguments, RunTest,
                         testing::Values(RunCase{{"/a"}, 0, ""}, RunCase{{"-A"}, 0, ""},
                                         RunCase{{"/x"}, 2, "unknown option \"/x\""},
                                         RunCase{{"/p"}, 2, "/p needs the decimal handle"},
                                         RunCase{{"/p:12ab"}, 2, "/p needs the decimal handle"},
                                         RunCase{{"/p", "424242"}, 1, "the preview window"}));

}  // namespace
