// The Linux registry file and the Windows registry hold the same settings: a key exported with
// the Windows registry editor reads the same on Linux, and the Linux file imports into Windows.
// One settings tool, built for both, reads each side through the saver's own store.

#include <gtest/gtest.h>

#include <filesystem>

#include "saver_runs.h"

namespace {

// Non-default values of every stored form, negative and zero ones among them.
const std::vector<std::string> changedValues{
    "fps=30",        "minmites=-5", "fsize=25", "tail_opaq=45", "draw_bait=1",
    "wind_speed=45", "bmode0=0",    "bmode7=3", "smode4=77",    "fast_forward=2"};

class RegistryExchangeTest : public testing::Test {
  protected:
    void SetUp() override {
        if (!std::filesystem::exists(windowsTool()))
            GTEST_SKIP() << windowsTool() << " is not built: run scripts/build-windows";
        std::filesystem::create_directories(configHome() + "/glowmites");
        wine.runWine("reg-delete", {"reg", "delete", "HKCU\\Software\\Glowmites", "/f"});
    }

    static std::string windowsTool() {
        return WineSession::windowsBuildFile("tests/win32/settings_tool.exe");
    }
    std::string configHome() const { return wine.outputFolder() + "/config"; }
    std::string linuxRegistryFile() const { return configHome() + "/glowmites/registry.reg"; }

    // What the settings store reads on Linux, from this test's own registry file.
    std::string linuxSettings(const std::vector<std::string>& command) {
        std::vector<std::string> argv{GLOWMITES_NATIVE_SETTINGS_TOOL};
        argv.insert(argv.end(), command.begin(), command.end());
        ChildProcess tool(argv, {{"XDG_CONFIG_HOME", configHome()}},
                          wine.processOptions("linux-" + command.front()));
        EXPECT_EQ(tool.waitForExit(60s), 0) << describe(tool);
        return tool.output();
    }

    // What the settings store reads on Windows, from the registry.
    std::string windowsSettings(const std::vector<std::string>& command) {
        auto tool = wine.start("windows-" + command.front(), windowsTool(), command);
        EXPECT_EQ(tool->waitForExit(startTimeout), 0) << describe(*tool);
        return tool->output();
    }

    WineSession wine;
};

TEST_F(RegistryExchangeTest, KeyExportedOnWindowsReadsTheSameOnLinux) {
    std::vector<std::string> store{"store"};
    store.insert(store.end(), changedValues.begin(), changedValues.end());
    windowsSettings(store);
    const std::string exported = wine.outputFolder() + "/exported.reg";
    ASSERT_EQ(wine.runWine("regedit-export", {"regedit", "/E", windowsPath(exported),
                                              "HKEY_CURRENT_USER\\Software\\Glowmites\\2.0"}),
              0);
    std::filesystem::copy_file(exported, linuxRegistryFile());

    const std::string onWindows = windowsSettings({"print"});
    EXPECT_NE(onWindows.find("\nfps 30\n"), std::string::npos) << onWindows;
    EXPECT_EQ(linuxSettings({"print"}), onWindows);
}

TEST_F(RegistryExchangeTest, LinuxRegistryFileImportsIntoWindows) {
    std::vector<std::string> store{"store"};
    store.insert(store.end(), changedValues.begin(), changedValues.end());
    linuxSettings(store);
    ASSERT_TRUE(std::filesystem::exists(linuxRegistryFile()));
    ASSERT_EQ(wine.runWine("regedit-import", {"regedit", "/S", windowsPath(linuxRegistryFile())}),
              0);

    const std::string onLinux = linuxSettings({"print"});
    EXPECT_NE(onLinux.find("\nfps 30\n"), std::string::npos) << onLinux;
    EXPECT_EQ(windowsSettings({"print"}), onLinux);
}

}  // namespace
