// glowmites.scr itself under Wine: what it is linked against, the full-screen saver, the
// preview and the settings dialog with the registry it stores to.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "saver_runs.h"
#include "support/eventually.h"

namespace {

// Runs the built saver under Wine and judges it from outside: by the pixels it draws, its exit
// status, the lines that helper programs print and what `reg query` finds. The fixture deletes the
// stored settings before a test, so a settings key found later comes from that test. xdotool types
// into whatever window has the focus, so the dialog tests focus their window before they send
// keys. The preview tests draw into a window owned by a host program, which closes it on the line
// "close".
const std::string registryKey = "HKCU\\Software\\Glowmites\\2.0";

std::string saverProgram() {
    return WineSession::windowsBuildFile("glowmites.scr");
}

class GlowmitesTest : public testing::Test {
  protected:
    // GTEST_SKIP returns from here and gtest then leaves out the test body. The delete takes the
    // parent of registryKey and so the "2.0" key with it; its result is ignored because it fails
    // when nothing was stored yet.
    void SetUp() override {
        if (!std::filesystem::exists(saverProgram()) || !std::filesystem::exists(probeProgram()))
            GTEST_SKIP() << saverProgram() << " is not built: run scripts/build-windows";
        // Every test starts from a user with no stored settings.
        wine.runWine("reg-delete", {"reg", "delete", "HKCU\\Software\\Glowmites", "/f"});
    }

    // What `wine reg query` prints for the settings key, or nullopt when it fails.
    std::optional<std::string> querySettings() {
        // The label "reg-query" also names the output file read below, so the two must change
        // together.
        if (wine.runWine("reg-query", {"reg", "query", registryKey}) != 0)
            return std::nullopt;
        std::string text;
        std::ifstream in(wine.outputFolder() + "/reg-query.out");
        for (std::string line; std::getline(in, line);)
            text += line + "\n";
        // std::getline cuts only the newline. A carriage return left at the end of a line would
        // keep the patterns that expect the line to end after the hex digits from matching.
        std::erase(text, '\r');
        return text;
    }

    // The probe's "control ID FOCUSED TEXT" lines for the window titled `title`.
    std::vector<std::string> controlsOf(const std::string& title) {
        // The probe's exit status is not checked: a window that is not there yet gives no matching
        // line, and showsControl asks again.
        auto probe = wine.start("probe-controls", probeProgram(), {"controls", title});
        probe->waitForExit(closeTimeout);
        std::vector<std::string> lines;
        std::istringstream output(probe->output());
        for (std::string line; std::getline(output, line);)
            lines.push_back(line);
        return lines;
    }

    // Whether the window titled `title` shows a control with this line.
    bool showsControl(const std::string& title, const std::string& line) {
        // Each try runs a new probe, so a text or a focus that changes after the window opened is
        // still found. The line must match in full, trailing blank included.
        return eventually(
            [&] {
                const std::vector<std::string> lines = controlsOf(title);
                return std::find(lines.begin(), lines.end(), line) != lines.end();
            },
            startTimeout, 250ms);
    }

    // Waits until the picture taken by `take` shows lit, coloured pixels.
    template <typename Take>
    bool waitForColouredPixels(Take take, int atLeast) {
        // `take` is called again on each try, because the saver needs time to open its window and
        // draw.
        return eventually([&] { return take().colouredPixels() >= atLeast; }, startTimeout, 250ms);
    }

    // gtest builds a new fixture for each test, so no session is shared. The programs a test holds
    // in local variables are released before this member is destroyed.
    WineSession wine;
};

TEST_F(GlowmitesTest, ImportsOnlyDllsEveryWindowsHas) {
    ChildProcess objdump({"x86_64-w64-mingw32-objdump", "-p", saverProgram()}, {},
                         wine.processOptions("objdump"));
    ASSERT_EQ(objdump.waitForExit(60s), 0) << objdump.errorOutput();
    const std::set<std::string> systemDlls{"ADVAPI32.dll", "COMCTL32.dll", "GDI32.dll",
                                           "GLU32.dll",    "KERNEL32.dll", "OPENGL32.dll",
                                           "USER32.dll",   "msvcrt.dll"};
    const std::string text = objdump.output();
    const std::regex dllName(R"(DLL Name: (\S+))");
    std::set<std::string> imported;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), dllName);
         it != std::sregex_iterator(); ++it)
        imported.insert((*it)[1]);
    EXPECT_FALSE(imported.empty()) << text;
    for (const auto& dll : imported)
        EXPECT_TRUE(systemDlls.count(dll)) << dll << " is imported";
    EXPECT_NE(text.find("Subsystem\t\t00000002\t(Windows GUI)"), std::string::npos);
    EXPECT_NE(text.find("PE32+"), std::string::npos) << "not a 64-bit program";
}

TEST_F(GlowmitesTest, FullScreenDrawsTheSwarmsUntilAKeyIsPressed) {
    // The pointer is placed before the saver starts, since moving it afterwards could count as the
    // input that ends the saver.
    wine.xdotool({"mousemove", "400", "300"});
    auto saver = wine.start("saver", saverProgram(), {"/s"});
    EXPECT_TRUE(waitForColouredPixels([&] { return wine.screen().captureScreen(); }, 200))
        << "no lit, coloured pixels on the screen\n"
        << describe(*saver);
    // A saver that ends by itself would also exit with 0 below. The pause shows that it keeps
    // running until the key comes.
    std::this_thread::sleep_for(1s);
    EXPECT_TRUE(saver->running()) << describe(*saver);
    wine.xdotool({"key", "space"});
    EXPECT_EQ(saver->waitForExit(closeTimeout), 0) << describe(*saver);
}

TEST_F(GlowmitesTest, PreviewDrawsInItsWindowAndEndsWithIt) {
    HostedSaver hosted;
    auto host = startHost(wine, saverProgram(), "/p ", hosted);
    // startHost fills `hosted` with the handle and the place of the window; a handle of 0 means
    // there is nothing to draw in.
    ASSERT_NE(hosted.handle, 0u) << describe(*host);
    EXPECT_TRUE(waitForColouredPixels(
        [&] { return wine.previewContents(hosted.x, hosted.y, hosted.width, hosted.height); }, 50))
        << "no lit, coloured pixels in the preview\n"
        << describe(*host);
    host->writeLine("close");
    EXPECT_TRUE(host->waitForLine("saver-exit 0 window-open=0", closeTimeout)) << describe(*host);
}

TEST_F(GlowmitesTest, PreviewPictureFollowsTheSizeOfItsWindow) {
    HostedSaver hosted;
    auto host = startHost(wine, saverProgram(), "/p ", hosted);
    ASSERT_NE(hosted.handle, 0u) << describe(*host);
    // Kept here because resizeHost overwrites `hosted` with the new size.
    const int oldWidth = hosted.width;
    // The old size must be drawn first, so that the resize meets a view already at work.
    ASSERT_TRUE(waitForColouredPixels(
        [&] { return wine.previewContents(hosted.x, hosted.y, hosted.width, hosted.height); }, 50))
        << describe(*host);
    ASSERT_TRUE(resizeHost(*host, 560, 420, hosted)) << describe(*host);
    // The view takes the new size: the scene reaches the columns right of the old picture.
    EXPECT_TRUE(waitForColouredPixels(
        [&] {
            Picture preview = wine.previewContents(hosted.x, hosted.y, hosted.width, hosted.height);
            for (std::size_t i = 0; i < preview.pixels.size(); ++i) {
                // Pixels are stored row by row, so the remainder is the column. With an old width
                // of 200 and a new one of 560, pixel 759 is column 199 and is blanked, while pixel
                // 760 is column 200 and stays.
                if (static_cast<int>(i % static_cast<std::size_t>(preview.width)) < oldWidth)
                    preview.pixels[i] = 0;
            }
            return preview;
        },
        50))
        << "no lit, coloured pixels where the preview grew\n"
        << describe(*host);
    host->writeLine("close");
    EXPECT_TRUE(host->waitForLine("saver-exit 0 window-open=0", closeTimeout)) << describe(*host);
}

TEST_F(GlowmitesTest, SettingsDialogStoresWhatIsTypedOnEnter) {
    auto settings = wine.start("settings", saverProgram(), {"/c"});
    // The first field, frames per second, has the focus with its text selected.
    wine.focusWindow("^Glowmites Screen Saver$");
    wine.xdotool({"type", "30"});
    // Tab takes the focus off the field before Return, so the number must be stored although
    // another field has the focus by then.
    wine.xdotool({"key", "Tab", "Return"});
    // The registry is read only after the dialog has ended, when the save is over.
    ASSERT_EQ(settings->waitForExit(closeTimeout), 0) << describe(*settings);

    const auto stored = querySettings();
    ASSERT_TRUE(stored) << "nothing was stored";
    std::istringstream lines(*stored);
    int values = 0;
    // Takes the name and the hex digits from a value line: "    fps    REG_DWORD    0x1e" gives
    // "fps" and "1e", which base 16 turns into 30. The line with the key's path does not match and
    // is not counted.
    const std::regex dword(R"(^\s+(\S+)\s+REG_DWORD\s+0x([0-9a-fA-F]+)$)");
    std::map<std::string, unsigned long> byName;
    for (std::string line; std::getline(lines, line);) {
        std::smatch match;
        if (std::regex_match(line, match, dword)) {
            ++values;
            byName[match[1]] = std::stoul(match[2], nullptr, 16);
        }
    }
    // Only one field was typed into, yet all the settings must be stored. A new stored setting
    // changes this count.
    EXPECT_EQ(values, 34) << *stored;
    // A name that was not stored reads as 0 through operator[], so it fails the comparison here.
    EXPECT_EQ(byName["fps"], 30u) << *stored;
    EXPECT_EQ(byName["fast_forward"], 1u) << *stored;
    EXPECT_EQ(byName["maxmites"], 175u) << *stored;
}

TEST_F(GlowmitesTest, SettingsDialogStoresNothingOnEscape) {
    // Starting without an argument must open the same dialog as "/c".
    auto settings = wine.start("settings", saverProgram(), {});
    wine.focusWindow("^Glowmites Screen Saver$");
    // The field is changed first, so that Escape has something to throw away.
    wine.xdotool({"type", "30"});
    wine.xdotool({"key", "Escape"});
    ASSERT_EQ(settings->waitForExit(closeTimeout), 0) << describe(*settings);
    // The query in the message runs only when the check fails, so the optional then holds a value.
    EXPECT_FALSE(querySettings()) << "the settings key exists:\n" << *querySettings();
}

TEST_F(GlowmitesTest, SettingsDialogSaysWhenTheRegistryRefusesTheSaveAndStaysOpen) {
    const std::string holder = WineSession::windowsBuildFile("tests/win32/volatile_parent.exe");
    if (!std::filesystem::exists(holder))
        GTEST_SKIP() << holder << " is not built: run scripts/build-windows";
    auto volatileKey = wine.start("volatile-parent", holder, {});
    // The dialog may start only after "ready", because the state this helper sets up in the
    // registry is what makes the save fail. The helper keeps it until it reads "done".
    ASSERT_TRUE(volatileKey->waitForLine("ready", startTimeout)) << describe(*volatileKey);

    auto settings = wine.start("settings", saverProgram(), {"/c"});
    wine.focusWindow("^Glowmites Screen Saver$");
    wine.xdotool({"type", "30"});
    wine.xdotool({"key", "Return"});
    // The message box, titled with the saver's name; Enter closes it.
    wine.focusWindow("^Glowmites$");
    // The pattern above is anchored at both ends because the dialog's own title also begins with
    // "Glowmites"; without the "$" this Return could go to the dialog.
    wine.xdotool({"key", "Return"});
    // Gives a dialog that wrongly closes the time to end before it is checked.
    std::this_thread::sleep_for(1s);
    EXPECT_TRUE(settings->running()) << "OK closed the dialog although nothing was stored\n"
                                     << describe(*settings);
    wine.focusWindow("^Glowmites Screen Saver$");
    wine.xdotool({"key", "Escape"});
    EXPECT_TRUE(settings->waitForExit(closeTimeout)) << describe(*settings);
    volatileKey->writeLine("done");
    EXPECT_EQ(volatileKey->waitForExit(closeTimeout), 0) << describe(*volatileKey);
    EXPECT_FALSE(querySettings()) << "the settings key exists:\n" << *querySettings();
}

// The dialog's preview pane, a window of the saver's own class with its own pixel format and
// context: lit and moving soon after the dialog is shown, and nothing is stored on Escape.
TEST_F(GlowmitesTest, SettingsDialogPreviewIsLitAndMovingSoonAfterOpening) {
    auto settings = wine.start("settings", saverProgram(), {"/c"});
    int x = 0, y = 0, width = 0, height = 0;
    ASSERT_TRUE(eventually(
        [&] {
            auto probe = wine.start("probe-rect", probeProgram(),
                                    {"rect", "Glowmites Screen Saver", "1200"});
            probe->waitForExit(closeTimeout);
            std::istringstream words(probe->output());
            std::string word;
            return static_cast<bool>(words >> word >> x >> y >> width >> height) && width > 0;
        },
        startTimeout, 100ms))
        << "no preview pane in the dialog\n"
        << describe(*settings);
    const auto shown = std::chrono::steady_clock::now();
    auto pane = [&] { return wine.previewContents(x, y, width, height); };
    ASSERT_TRUE(eventually([&] { return pane().colouredPixels() >= 50; }, startTimeout, 50ms))
        << "no lit, coloured pixels in the preview pane\n"
        << describe(*settings);
    const Picture first = pane();
    EXPECT_TRUE(eventually([&] { return pane().pixels != first.pixels; }, startTimeout, 50ms))
        << "the preview pane does not move";
    EXPECT_LT(std::chrono::steady_clock::now() - shown, 2s);
    wine.focusWindow("^Glowmites Screen Saver$");
    wine.xdotool({"key", "Escape"});
    ASSERT_EQ(settings->waitForExit(closeTimeout), 0) << describe(*settings);
    EXPECT_FALSE(querySettings()) << "the settings key exists:\n" << *querySettings();
}

// OK with an empty field says which field and what it takes, puts the focus back on it and
// keeps the dialog open; the number typed there next is stored.
TEST_F(GlowmitesTest, SettingsDialogRefusesAnEmptyFieldAndStoresItOnceMended) {
    auto settings = wine.start("settings", saverProgram(), {"/c"});
    wine.focusWindow("^Glowmites Screen Saver$");
    wine.xdotool({"key", "BackSpace", "Return"});  // the selected "20" of "Frames per sec:"
    wine.focusWindow("^Glowmites$");
    EXPECT_TRUE(showsControl(
        "Glowmites", "control 65535 0 Frames per sec must be a whole number from 1 to 100."))
        << "no message box that names the field";
    wine.xdotool({"key", "Return"});
    // The parts are the control's ID, 1 for the focus and the text. Nothing after the last blank
    // means that the field is still empty.
    EXPECT_TRUE(showsControl("Glowmites Screen Saver", "control 1017 1 "))
        << "the empty field did not get the focus back";
    EXPECT_TRUE(settings->running()) << describe(*settings);
    EXPECT_FALSE(querySettings()) << "the settings key exists:\n" << *querySettings();

    // The message box took the focus, so the dialog is focused again before typing.
    wine.focusWindow("^Glowmites Screen Saver$");
    wine.xdotool({"type", "30"});
    wine.xdotool({"key", "Return"});
    ASSERT_EQ(settings->waitForExit(closeTimeout), 0) << describe(*settings);
    const auto stored = querySettings();
    ASSERT_TRUE(stored) << "nothing was stored";
    // 0x1e is 30. The newline in the pattern ends the number, so 0x1e0 would not match.
    EXPECT_TRUE(std::regex_search(*stored, std::regex(R"(\s+fps\s+REG_DWORD\s+0x1e\n)")))
        << *stored;
}

// Pasted text is not filtered as typed text is; OK reads the field whole and refuses a number
// with anything after it, and stores nothing.
TEST_F(GlowmitesTest, SettingsDialogRefusesPastedTextAroundANumber) {
    auto settings = wine.start("settings", saverProgram(), {"/c"});
    for (const char* pasted : {"30abc", "1 2"}) {
        SCOPED_TRACE(pasted);
        auto clipboard = wine.start("probe-clipboard", probeProgram(), {"clipboard", pasted});
        ASSERT_EQ(clipboard->waitForExit(closeTimeout), 0) << describe(*clipboard);
        // The field "Frames per sec:" has the focus; its text is replaced by the pasted one.
        wine.focusWindow("^Glowmites Screen Saver$");
        wine.xdotool({"key", "ctrl+a", "ctrl+v"});
        EXPECT_TRUE(showsControl("Glowmites Screen Saver", std::string("control 1017 1 ") + pasted))
            << "the paste did not reach the field";
        wine.xdotool({"key", "Return"});
        wine.focusWindow("^Glowmites$");
        EXPECT_TRUE(showsControl(
            "Glowmites", "control 65535 0 Frames per sec must be a whole number from 1 to 100."))
            << "no message box that refuses the field";
        wine.xdotool({"key", "Return"});
        EXPECT_TRUE(showsControl("Glowmites Screen Saver", std::string("control 1017 1 ") + pasted))
            << "the refused field did not get the focus back";
    }
    wine.focusWindow("^Glowmites Screen Saver$");
    wine.xdotool({"key", "Escape"});
    ASSERT_EQ(settings->waitForExit(closeTimeout), 0) << describe(*settings);
    EXPECT_FALSE(querySettings()) << "the settings key exists:\n" << *querySettings();
}

// A value stored by another program while the dialog is open is named at OK, and the default
// answer shows it in the dialog rather than storing over it; OK then stores it.
TEST_F(GlowmitesTest, SettingsDialogShowsAChangeStoredWhileItWasOpen) {
    auto settings = wine.start("settings", saverProgram(), {"/c"});
    wine.focusWindow("^Glowmites Screen Saver$");
    wine.xdotool({"type", "30"});  // over the selected "20" of "Frames per sec:"
    ASSERT_TRUE(showsControl("Glowmites Screen Saver", "control 1017 1 30")) << describe(*settings);
    ASSERT_EQ(wine.runWine("reg-add", {"reg", "add", registryKey, "/v", "fsize", "/t", "REG_DWORD",
                                       "/d", "50", "/f"}),
              0);
    wine.xdotool({"key", "Return"});
    wine.focusWindow("^Glowmites$");
    EXPECT_TRUE(eventually(
        [&] {
            for (const std::string& line : controlsOf("Glowmites"))
                if (line.find("Glowmite size: now 50, was 15") != std::string::npos)
                    return true;
            return false;
        },
        startTimeout, 250ms))
        << "no message box that names the change";
    wine.xdotool({"key", "Return"});  // No: show the new values
    EXPECT_TRUE(showsControl("Glowmites Screen Saver", "control 1004 0 50"))
        << "the dialog does not show the stored change";
    wine.focusWindow("^Glowmites Screen Saver$");
    wine.xdotool({"key", "Return"});
    ASSERT_EQ(settings->waitForExit(closeTimeout), 0) << describe(*settings);
    const auto stored = querySettings();
    ASSERT_TRUE(stored) << "nothing was stored";
    EXPECT_TRUE(std::regex_search(*stored, std::regex(R"(\s+fsize\s+REG_DWORD\s+0x32\n)")))
        << *stored;
    EXPECT_TRUE(std::regex_search(*stored, std::regex(R"(\s+fps\s+REG_DWORD\s+0x14\n)")))
        << *stored;
}

// The pointer resting on a field shows its tooltip, which says what the field takes.
TEST_F(GlowmitesTest, SettingsDialogFieldsSayWhatTheyTakeInTooltips) {
    auto settings = wine.start("settings", saverProgram(), {"/c"});
    wine.focusWindow("^Glowmites Screen Saver$");
    auto point = wine.start("probe-point", probeProgram(),
                            {"point", "Glowmites Screen Saver", "1004"});  // Glowmite size
    ASSERT_EQ(point->waitForExit(closeTimeout), 0) << describe(*point);
    std::istringstream where(point->output());
    std::string word, x, y;
    where >> word >> x >> y;
    wine.xdotool({"mousemove", x, y});
    EXPECT_TRUE(eventually(
        [&] {
            wine.xdotool({"mousemove_relative", "--", "1", "0"});  // a pointer at rest moves a bit
            auto tips = wine.start("probe-tooltips", probeProgram(), {"tooltips"});
            tips->waitForExit(closeTimeout);
            return tips->output().find("tooltip From 1 to 100, in tenths: 15 means 1.5.\n") !=
                   std::string::npos;
        },
        startTimeout, 500ms))
        << "no tooltip for Glowmite size";
    wine.focusWindow("^Glowmites Screen Saver$");
    wine.xdotool({"key", "Escape"});
    EXPECT_EQ(settings->waitForExit(closeTimeout), 0) << describe(*settings);
}

// Every label of the dialog as Wine lays it out in the dialog's font: its text fits the
// control's client rectangle, on one line, and no label reaches into a field.
TEST_F(GlowmitesTest, SettingsDialogLabelsFitTheirBoxes) {
    const std::string measure = WineSession::windowsBuildFile("tests/win32/dialog_labels.exe");
    if (!std::filesystem::exists(measure))
        GTEST_SKIP() << measure << " is not built: run scripts/build-windows";
    auto labels = wine.start("dialog-labels", measure, {windowsPath(saverProgram())});
    ASSERT_EQ(labels->waitForExit(startTimeout), 0) << describe(*labels);
    struct Box {
        long left, top, right, bottom;
    };
    std::vector<Box> fields;
    std::vector<std::pair<Box, std::string>> texts;
    std::istringstream lines(labels->output());
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string kind;
        Box box{};
        words >> kind >> box.left >> box.top >> box.right >> box.bottom;
        if (kind == "field") {
            fields.push_back(box);
            continue;
        }
        long textWidth = 0, textHeight = 0, clientWidth = 0, clientHeight = 0;
        words >> textWidth >> textHeight >> clientWidth >> clientHeight >> std::ws;
        std::string text;
        std::getline(words, text);
        SCOPED_TRACE("\"" + text + "\"");
        EXPECT_LE(textWidth, clientWidth);
        EXPECT_LE(textHeight, clientHeight);
        texts.emplace_back(box, text);
    }
    EXPECT_EQ(texts.size(), 37u) << labels->output();
    EXPECT_EQ(fields.size(), 31u) << labels->output();
    for (const auto& [label, text] : texts)
        for (const Box& field : fields)
            EXPECT_FALSE(label.left < field.right && field.left < label.right &&
                         label.top < field.bottom && field.top < label.bottom)
                << "\"" << text << "\" reaches into a field";
}

}  // namespace
