// The settings program end to end: its window on a private X server, real key presses and
// clicks from xdotool, and the registry file it leaves behind.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <sstream>

#include "platform/linux/dialog/dialog_gtk.h"
#include "saver/resource.h"
#include "saver/settings.h"
#include "support/child_process.h"
#include "support/dialog_display.h"
#include "support/eventually.h"
#include "support/file_owner.h"
#include "support/temp_config.h"
#include "world/world.h"

namespace {

using namespace std::chrono_literals;

void xdotool(const std::vector<std::string>& args) {
    std::vector<std::string> command{"xdotool"};
    command.insert(command.end(), args.begin(), args.end());
    ASSERT_EQ(runCommand(command), 0) << "xdotool " << args.front() << " failed";
}

// X, Y, WIDTH and HEIGHT of the X window, as xdotool reports them.
std::map<std::string, int> geometryOf(const std::string& window) {
    ChildProcess getGeometry({"xdotool", "getwindowgeometry", "--shell", window});
    getGeometry.waitForExit(30s);
    std::istringstream geometry(getGeometry.output());
    std::map<std::string, int> values;
    for (std::string line; std::getline(geometry, line);) {
        const auto equals = line.find('=');
        if (equals != std::string::npos)
            values[line.substr(0, equals)] = std::stoi(line.substr(equals + 1));
    }
    return values;
}

class SettingsProgram : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        setenv("NO_AT_BRIDGE", "1", 1);
        sharedXServer();
    }

    void SetUp() override { store = registryKeepsValues(home.registryFile()); }

    // Starts the program unless it runs (it inherits the private XDG_CONFIG_HOME and DISPLAY)
    // and waits for its window, which then has the keyboard. The window is named before it is
    // mapped, and only a mapped one can take the focus.
    std::string open() {
        if (!program)
            program.emplace(std::vector<std::string>{SETTINGS_PROGRAM, "/c"});
        ChildProcess search(
            {"xdotool", "search", "--sync", "--onlyvisible", "--name", "^Glowmites Screen Saver$"});
        EXPECT_EQ(search.waitForExit(20s), 0) << "no window titled \"Glowmites Screen Saver\"";
        const std::string found = search.output();
        const std::string window = found.substr(0, found.find('\n'));
        xdotool({"windowfocus", "--sync", window});
        return window;
    }

    std::optional<int> finish() { return program->waitForExit(20s); }

    std::optional<std::string> registryBytes() const {
        if (!std::filesystem::exists(home.registryFile()))
            return std::nullopt;
        return home.readRegistry();
    }

    static void reload() {
        world.reset();
        fps = defaultFps;
        loadSettings();
    }

    TempConfigHome home;
    bool store = false;
    std::optional<ChildProcess> program;
};

TEST_F(SettingsProgram, TypingANumberTabAndEnterStoreIt) {
    open();
    xdotool({"type", "30"});  // into "Frames per sec:", which has the focus
    xdotool({"key", "Tab", "Return"});
    EXPECT_EQ(finish(), 0);
    if (!store)
        GTEST_SKIP() << "this build's registry does not keep values yet";
    reload();
    EXPECT_EQ(fps, 30);
    EXPECT_EQ(world.settings.fast_forward, 1);
}

TEST_F(SettingsProgram, EscapeStoresNothing) {
    fps = 30;
    saveSettings();
    const auto before = registryBytes();
    open();
    xdotool({"type", "45"});
    xdotool({"key", "Escape"});
    EXPECT_EQ(finish(), 0);
    EXPECT_EQ(registryBytes(), before);
}

TEST_F(SettingsProgram, RestoreDefaultsThenEnterStoresTheDefaults) {
    if (!store)
        GTEST_SKIP() << "this build's registry does not keep values yet";
    fps = 30;
    world.settings.fsize = 2.5;
    world.settings.draw_bait = true;
    world.baitModeWeights.setWeight(0, 3);
    world.majorModeWeights.setWeight(7, 0);
    saveSettings();

    const std::string window = open();
    std::map<std::string, int> values = geometryOf(window);
    const DialogTemplate& dialog = saverResources().dialogs.front();
    const DialogControl* button = nullptr;
    for (const DialogControl& control : dialog.controls)
        if (control.id == IDC_RESTORE_DEFAULTS)
            button = &control;
    ASSERT_NE(button, nullptr);
    const GdkRectangle r = dialogUnitsToPixels(dialogBaseUnits(dialog), button->x, button->y,
                                               button->width, button->height);
    xdotool({"mousemove", "--sync", std::to_string(values["X"] + r.x + r.width / 2),
             std::to_string(values["Y"] + r.y + r.height / 2)});
    xdotool({"click", "1"});
    xdotool({"key", "Return"});
    EXPECT_EQ(finish(), 0);

    reload();
    EXPECT_EQ(fps, 20);
    EXPECT_EQ(world.settings.fsize, 1.5);
    EXPECT_FALSE(world.settings.draw_bait);
    EXPECT_EQ(world.baitModeWeights.entries()[0].weight, 3) << "a weight with no field changed";
    EXPECT_EQ(world.majorModeWeights.entries()[7].weight, 10);
}

// Waits for the message box, titled with the saver's name, and closes it with Enter.
void closeMessageBox() {
    ChildProcess search({"xdotool", "search", "--sync", "--onlyvisible", "--name", "^Glowmites$"});
    ASSERT_EQ(search.waitForExit(20s), 0) << "no message box titled \"Glowmites\"";
    const std::string found = search.output();
    const std::string box = found.substr(0, found.find('\n'));
    xdotool({"windowfocus", "--sync", box});
    xdotool({"key", "Return"});
    EXPECT_TRUE(eventually(
        [&] {
            ChildProcess again({"xdotool", "search", "--onlyvisible", "--name", "^Glowmites$"});
            return again.waitForExit(10s) == 1;
        },
        10s))
        << "the message box stayed open";
}

TEST_F(SettingsProgram, ABrokenFileIsShownAtOpenAndOnOkAndTheStatusSaysNothingWasStored) {
    const std::string broken =
        "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Glowmites\\2.0]\r\n\"fsize\"=dword:xyz\r\n";
    home.writeRegistry(broken);
    program.emplace(std::vector<std::string>{SETTINGS_PROGRAM, "/c"});
    closeMessageBox();  // at open
    const std::string window = open();
    xdotool({"key", "Return"});  // OK
    closeMessageBox();           // the refused save
    EXPECT_TRUE(program->running()) << "OK closed the dialog although nothing was stored";
    xdotool({"windowfocus", "--sync", window});
    xdotool({"key", "Escape"});
    EXPECT_EQ(finish(), 1);
    EXPECT_EQ(home.readRegistry(), broken);
}

// OK with a field it refuses keeps the dialog open and gives that field the keyboard back, its
// text selected: what is typed next replaces it, and the next OK stores it.
TEST_F(SettingsProgram, ARefusedFieldGetsTheKeyboardBackAndTheNextOkStoresIt) {
    const std::string window = open();
    xdotool({"type", "0"});             // "Frames per sec:" takes 1 to 100
    xdotool({"key", "Tab", "Return"});  // OK from "Fast forward speed:"
    closeMessageBox();
    EXPECT_TRUE(program->running()) << "OK closed the dialog with a refused field";
    EXPECT_EQ(registryBytes(), std::nullopt) << "OK stored a refused field";
    xdotool({"windowfocus", "--sync", window});
    xdotool({"type", "30"});
    xdotool({"key", "Return"});
    EXPECT_EQ(finish(), 0);
    if (!store)
        GTEST_SKIP() << "this build's registry does not keep values yet";
    reload();
    EXPECT_EQ(fps, 30);
    EXPECT_EQ(world.settings.fast_forward, 1);
}

// Run as root on a user's folders (a sudo that keeps HOME), OK leaves the user's settings theirs:
// a replaced file keeps its owner, group and mode, and what is made anew is the user's.
TEST_F(SettingsProgram, OkAsRootLeavesTheUsersFilesTheirs) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root, to save as root into another user's folder";
    if (!store)
        GTEST_SKIP() << "this build's registry does not keep values yet";
    const Ownership userFolder{ordinaryUser, ordinaryGroup, 0700};
    const Ownership sharedFile{ordinaryUser, 100, 0640};  // the group "users" may read it

    // The user's own file, which OK replaces.
    home.writeRegistry("REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Glowmites\\2.0]\r\n");
    for (const std::string& folder : {home.path(), home.path() + "/glowmites"})
        ASSERT_TRUE(give(folder, userFolder));
    ASSERT_TRUE(give(home.registryFile(), sharedFile));
    open();
    xdotool({"type", "31"});
    xdotool({"key", "Tab", "Return"});
    EXPECT_EQ(finish(), 0);
    EXPECT_EQ(ownershipOf(home.registryFile()), sharedFile);

    // A home without ~/.config, whose settings folder and file OK makes.
    const std::string userHome = home.path() + "/home";
    std::filesystem::create_directory(userHome);
    ASSERT_TRUE(give(userHome, userFolder));
    program.reset();
    program.emplace(std::vector<std::string>{SETTINGS_PROGRAM, "/c"},
                    ChildProcess::Environment{{"XDG_CONFIG_HOME", ""}, {"HOME", userHome}});
    open();
    xdotool({"type", "32"});
    xdotool({"key", "Tab", "Return"});
    EXPECT_EQ(finish(), 0);
    for (const std::string& made : {userHome + "/.config", userHome + "/.config/glowmites"})
        EXPECT_EQ(ownershipOf(made), userFolder) << made;
    EXPECT_EQ(ownershipOf(userHome + "/.config/glowmites/registry.reg"),
              (Ownership{ordinaryUser, ordinaryGroup, 0600}));
}

// The user's text scale grows the whole dialog, its text with it.
TEST_F(SettingsProgram, FollowsTheUsersTextScale) {
    std::map<std::string, int> sizeAt[2];
    for (const int scaled : {0, 1}) {
        program.reset();
        program.emplace(std::vector<std::string>{SETTINGS_PROGRAM, "/c"},
                        ChildProcess::Environment{{"GDK_DPI_SCALE", scaled ? "1.5" : "1"}});
        sizeAt[scaled] = geometryOf(open());
        xdotool({"key", "Escape"});
        EXPECT_EQ(finish(), 0);
    }
    for (const char* side : {"WIDTH", "HEIGHT"})
        EXPECT_NEAR(sizeAt[1][side], sizeAt[0][side] * 1.5, sizeAt[0][side] * 0.15) << side;
}

TEST_F(SettingsProgram, WithoutADisplayItSaysSoAndFails) {
    ChildProcess run({SETTINGS_PROGRAM}, {{"DISPLAY", ""}});
    EXPECT_EQ(run.waitForExit(30s), 1);
    EXPECT_EQ(run.errorOutput(),
              "glowmites: cannot open the X display to show the settings dialog; is DISPLAY "
              "set?\n");
}

}  // namespace
