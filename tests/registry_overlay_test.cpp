// Settings given on the command line stand in for the stored ones for one run: they beat the
// registry file, which beats the defaults, and they are never written to the file.

#include <gtest/gtest.h>

#include <optional>

#include "platform/linux/registry/registry_overlay.h"
#include "saver/settings.h"
#include "support/temp_config.h"
#include "world/world.h"

namespace {

// The stored numbers are scaled: fsize is 0x19, or 25, and loads as 2.5. tail_opaq counts
// hundredths, so 0x3b is 0.59, which differs from both the overlay's 0.45 and the default 0.6.
const std::string keyFile =
    "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Glowmites\\2.0]\r\n"
    "\"fsize\"=dword:00000019\r\n\"tail_opaq\"=dword:0000003b\r\n\"bmode3\"=dword:00000007\r\n";

class Overlay : public testing::Test {
  protected:
    // The overlay, fps and world outlive a test, so they are put back here or the next test would
    // start from this one's settings.
    void TearDown() override {
        setRegistryOverlay({});
        fps = defaultFps;
        world.setDefaults();
    }
};

// Gives -1 for a key that is not in the table, so a missing entry cannot pass for a weight of 0.
double weightOf(const WeightedTable& table, int key) {
    for (const WeightedEntry& entry : table.entries())
        if (entry.key == key)
            return entry.weight;
    return -1;
}

TEST_F(Overlay, CommandLineThenFileThenDefaults) {
    const struct {
        const char* name;
        std::optional<std::string> file;  // nothing: no file
        double fsize;                     // from the file, else the default
    } cases[] = {
        {"stored settings", keyFile, 2.5},
        {"no file", std::nullopt, 1.5},
        {"a file that cannot be read", std::string("not a registry file"), 1.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TempConfigHome home;
        if (c.file)
            home.writeRegistry(*c.file);
        const auto before = home.contents();
        setRegistryOverlay({settingsRegistryKey,
                            {{"tail_opaq", 45}, {"bmode3", 0}, {"fps", 30}, {"draw_bait", 1}}});
        loadSettings();
        EXPECT_DOUBLE_EQ(world.settings.tail_opaq, 0.45);
        EXPECT_DOUBLE_EQ(world.settings.fsize, c.fsize);
        EXPECT_TRUE(world.settings.draw_bait);
        EXPECT_EQ(fps, 30);
        EXPECT_EQ(weightOf(world.baitModeWeights, 3), 0);
        // Neither the file nor the overlay names this mode, so the default has to show through.
        EXPECT_EQ(weightOf(world.baitModeWeights, 1), 20);
        EXPECT_EQ(world.settings.maxmites, 175);
        EXPECT_EQ(home.contents(), before);
    }
}

TEST_F(Overlay, IsNeverSaved) {
    const TempConfigHome home;
    home.writeRegistry(keyFile);
    setRegistryOverlay({settingsRegistryKey, {{"tail_opaq", 45}}});
    // Nothing is loaded before the save, so memory holds the default tail_opaq of 0.6 while the
    // file says 0.59 and the overlay 0.45.
    world.setDefaults();
    world.settings.fsize = 3.5;
    saveSettings();
    // Has to come before the load, or the overlay's 0.45 would hide what was really stored.
    setRegistryOverlay({});
    loadSettings();
    EXPECT_DOUBLE_EQ(world.settings.fsize, 3.5);
    EXPECT_DOUBLE_EQ(world.settings.tail_opaq, 0.6) << "the saved value is the one in memory";
}

}  // namespace
