/*
 * Exercises loadSettings and saveSettings against registry files written into a temporary
 * configuration folder. Settings travel from the file into the globals `world` and `fps`, or back
 * out, and the checks compare those globals, the bytes of the file, the stderr text and the
 * returned StoreResult with literal expectations. As both globals outlive a test, the fixture
 * resets them before and after it, and tests that load more than once reset them in between.
 * Failures that need another user, a resource limit, a umask or a changed environment are provoked
 * in a forked child, which reports through a pipe, so the test process keeps its own rights and
 * limits.
 */
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <cctype>
#include <clocale>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <optional>

#include "platform/linux/registry/registry_document.h"
#include "saver/settings.h"
#include "support/child_process.h"
#include "support/full_filesystem.h"
#include "support/temp_config.h"
#include "world/world.h"

namespace {

namespace fs = std::filesystem;

const std::string keyLine = "[HKEY_CURRENT_USER\\Software\\Glowmites\\2.0]";

// A REGEDIT4 file holding the settings key with these value lines.
std::string keyFile(const std::string& values) {
    return "REGEDIT4\r\n\r\n" + keyLine + "\r\n" + values + "\r\n";
}

// UTF-16LE of ASCII text with its byte-order mark, and back: version 5 exports.
std::string toUtf16(const std::string& ascii) {
    // The byte-order mark comes first, low byte before high. The zero high byte added after a
    // character is right for ASCII only, so text outside ASCII must not be passed in.
    std::string out = "\xFF\xFE";
    for (char c : ascii) {
        out += c;
        out += '\0';
    }
    return out;
}

std::string fromUtf16(const std::string& utf16) {
    std::string out;
    // Starts behind the two bytes of the mark and takes the low byte of each pair. The bound i + 1
    // keeps a stray odd byte at the end from being read as a pair.
    for (std::size_t i = 2; i + 1 < utf16.size(); i += 2)
        out += utf16[i];
    return out;
}

// The default as a double in the setting's own unit, not in the scaled form of the file. It comes
// from a fresh Settings, so expectations follow the struct when a default there changes.
double defaultOf(const SettingValue& value) {
    // fps lives outside the Settings block.
    if (std::holds_alternative<double*>(value.target))
        return defaultFps;
    return settingAsDouble(value, Settings{});
}

// Every setting holds its default but those named in `changed`.
void expectSettings(const std::map<std::string, double>& changed, const std::string& context) {
    // Walks the whole table rather than `changed`, so a load that disturbs an unrelated setting
    // fails too. Names in `changed` must be spelled exactly as in the table, since the map lookup
    // is case-sensitive.
    for (const SettingValue& value : settingValues) {
        const auto found = changed.find(value.name);
        const double expected = found != changed.end() ? found->second : defaultOf(value);
        EXPECT_DOUBLE_EQ(settingAsDouble(value, world.settings), expected)
            << value.name << " after " << context;
    }
}

// Expects entry k to carry key k, so the position in `weights` is the key. The sizes are asserted
// first because the loop indexes both. The sum can be compared exactly, as the weights used here
// are small whole numbers, which doubles add without rounding.
void expectWeights(const WeightedTable& table, const std::vector<double>& weights) {
    ASSERT_EQ(table.entries().size(), weights.size());
    double total = 0;
    for (std::size_t k = 0; k < weights.size(); ++k) {
        EXPECT_EQ(table.entries()[k].key, static_cast<int>(k));
        EXPECT_EQ(table.entries()[k].weight, weights[k]) << "key " << k;
        total += weights[k];
    }
    EXPECT_EQ(table.total(), total);
}

// Indexed by the digit in the value name: bmode1 is 20 and bmode5 is 15. The list below does the
// same for smode, where smode1 is 5.
const std::vector<double> defaultBaitWeights = {10, 20, 10, 10, 10, 15, 10, 10};
const std::vector<double> defaultMajorWeights = {10, 5, 10, 10, 10, 10, 10, 10};

// The fixture for the tests here. gtest builds a new object for each test, so `home` starts afresh
// each time, while the globals need the explicit resets. fps has its own line because it lives
// outside `world`.
class SettingsStore : public testing::Test {
  protected:
    void SetUp() override {
        world.reset();
        fps = defaultFps;
    }
    void TearDown() override {
        world.reset();
        fps = defaultFps;
    }

    TempConfigHome home;
};

TEST_F(SettingsStore, NoFileGivesTheDefaults) {
    // Values that differ from the defaults, so the test passes only if loadSettings puts defaults
    // back and does not merely leave memory alone when there is no file.
    world.settings.fsize = 9;
    world.baitModeWeights.setWeight(2, 0);
    loadSettings();
    expectSettings({}, "no file");
    EXPECT_EQ(fps, 20);
    expectWeights(world.baitModeWeights, defaultBaitWeights);
    expectWeights(world.majorModeWeights, defaultMajorWeights);
}

// One registry file and the settings that must differ from their defaults after loading it. An
// empty map means that the file changes nothing.
struct LoadCase {
    std::string file;
    std::map<std::string, double> changed;
};

TEST_F(SettingsStore, LoadsWhatTheKeyHoldsAndNothingElse) {
    // Stored numbers are whole and some are scaled: 0x19 is 25 and gives fsize 2.5, 0x3b is 59 and
    // gives tail_opaq 0.59, and ffffffff is read as signed, so minbaits is -1. draw_bait is on for
    // 1 but not for 2. The string "abc" counts because its closing zero makes it four bytes, 61 62
    // 63 00, read low byte first as 0x00636261.
    const LoadCase cases[] = {
        {keyFile("\"fsize\"=dword:00000019"), {{"fsize", 2.5}}},
        {keyFile("\"draw_bait\"=dword:00000002"), {}},
        {keyFile("\"draw_bait\"=dword:00000001"), {{"draw_bait", 1}}},
        {keyFile("\"tail_opaq\"=dword:0000003b\r\n\"wind_speed\"=dword:0000002d"),
         {{"tail_opaq", 0.59}, {"wind_speed", 4.5}}},
        {keyFile("\"fps\"=dword:0000001e"), {{"fps", 30}}},
        {keyFile("\"minbaits\"=dword:ffffffff"), {{"minbaits", -1}}},
        {keyFile("\"FSize\"=dword:00000019"), {{"fsize", 2.5}}},
        // Only exactly four bytes count, whatever the type.
        {keyFile("\"fsize\"=hex(b):19,00,00,00,00,00,00,00"), {}},
        {keyFile("\"fsize\"=hex:19,00,00,00,00,00,00,00"), {}},
        {keyFile("\"fsize\"=hex:19,00,00,00"), {{"fsize", 2.5}}},
        {keyFile("\"fsize\"=\"abc\""), {{"fsize", 0x00636261 / 10.0}}},
        {keyFile("\"fsize\"=hex:19,00"), {}},
        {keyFile("\"fsize\"=hex(4):19"), {}},
        {keyFile("\"fsize\"=dword:00000019\r\n\"fsize\"=-"), {}},
        {keyFile("\"fsize\"=dword:00000019\r\n\r\n[-HKEY_CURRENT_USER\\Software\\Glowmites]"), {}},
        {"REGEDIT4\n[hkey_current_user\\SOFTWARE\\glowmites\\2.0]\n\"fsize\"=dword:00000019\n",
         {{"fsize", 2.5}}},
        {"REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Other]\r\n\"fsize\"=dword:00000019\r\n",
         {}},
        // As the Windows registry editor exports the key.
        {toUtf16("Windows Registry Editor Version 5.00\r\n\r\n"
                 "[HKEY_CURRENT_USER\\Software\\Glowmites]\r\n\r\n"
                 "[HKEY_CURRENT_USER\\Software\\Glowmites\\2.0]\r\n"
                 "\"minbaits\"=dword:00000003\r\n"
                 "\"fsize\"=dword:00000014\r\n"
                 "\"bspeed\"=dword:00000046\r\n"
                 "\"tail_length\"=dword:0000001e\r\n"
                 "\"draw_bait\"=dword:00000001\r\n"
                 "\"fps\"=dword:00000019\r\n"
                 "\r\n"),
         {{"minbaits", 3},
          {"fsize", 2},
          {"bspeed", 70},
          {"tail_length", 3},
          {"draw_bait", 1},
          {"fps", 25}}},
    };
    for (const LoadCase& c : cases) {
        world.reset();
        // Needed per case: a load leaves fps alone when the file has no such value, so the 30 of
        // one case would otherwise show up in the next.
        fps = defaultFps;
        home.writeRegistry(c.file);
        loadSettings();
        expectSettings(c.changed, c.file);
    }
}

// Turkish as the user's locale, built into a private folder so that the test needs no locale
// installed on the machine; GTK sets the locale this way in the dialog. Restores the "C" locale.
class TurkishLocale {
  public:
    TurkishLocale() {
        // mkdtemp replaces the X's in place, so it needs this writable string, and the name is
        // copied to folder_ only once the folder exists. After a failure folder_ stays empty and
        // the destructor has no folder to remove.
        std::string folder = fs::temp_directory_path() / "glowmites-locale-XXXXXX";
        if (!mkdtemp(folder.data()))
            return;
        folder_ = folder;
        if (runCommand({"localedef", "-i", "tr_TR", "-f", "UTF-8", folder + "/tr_TR.UTF-8"}) > 1)
            return;  // 1 is a warning only
        // LOCPATH has to be set before setlocale, which looks there for the freshly built locale.
        // Until setlocale succeeds active_ stays false, and the test using it is skipped.
        setenv("LOCPATH", folder.c_str(), 1);
        active_ = std::setlocale(LC_ALL, "tr_TR.UTF-8") != nullptr;
    }
    ~TurkishLocale() {
        // Leaves the Turkish locale before its files are removed, so that later tests in this
        // process run with the "C" rules again.
        std::setlocale(LC_ALL, "C");
        unsetenv("LOCPATH");
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    // Whether the locale is in force and its case mapping of 'I' is the Turkish one.
    bool active() const { return active_ && std::tolower('I') != 'i'; }

  private:
    std::string folder_;
    bool active_ = false;
};

// The upper-case names contain 'I', the letter whose lower case differs in Turkish. A comparison
// through the locale's tolower would miss MINMITES, FSIZE and DRAW_BAIT and leave their defaults
// in place.
TEST_F(SettingsStore, NamesMatchWhateverTheLocale) {
    const std::string file =
        "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\SOFTWARE\\GLOWMITES\\2.0]\r\n"
        "\"MINMITES\"=dword:00000078\r\n\"FSIZE\"=dword:00000019\r\n"
        "\"DRAW_BAIT\"=dword:00000001\r\n\"FPS\"=dword:0000001e\r\n";
    home.writeRegistry(file);
    // A named object, so that the locale stays in force until the test ends and covers the save as
    // well as the load.
    const TurkishLocale turkish;
    if (!turkish.active())
        GTEST_SKIP() << "the Turkish locale could not be built (localedef, package locales)";
    loadSettings();
    expectSettings({{"minmites", 120}, {"fsize", 2.5}, {"draw_bait", 1}, {"fps", 30}},
                   "upper-case names under a Turkish locale");
    saveSettings();
    // The save updates the values where they stand, in their own spelling.
    const std::string saved = home.readRegistry();
    // Finding the usual spelling of the key would mean that the save had not recognised the
    // upper-case key and had added a second one beside it.
    EXPECT_EQ(saved.find("[HKEY_CURRENT_USER\\Software"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\"MINMITES\"=dword:00000078"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("\"minmites\""), std::string::npos) << saved;
}

TEST_F(SettingsStore, AMissingWeightKeepsItsDefault) {
    std::string values;
    for (int key = 0; key < 8; ++key) {
        char line[64];
        // Leaves out bmode3 alone. Its neighbours get key + 1, so a load that shifted the weights
        // would show 4 or 5 at key 3 instead of the default 10. smode0 is stored as 0, which must
        // be taken as a real weight and not as a missing one.
        if (key != 3) {
            std::snprintf(line, sizeof line, "\"bmode%d\"=dword:%08x\r\n", key, key + 1);
            values += line;
        }
        std::snprintf(line, sizeof line, "\"smode%d\"=dword:%08x\r\n", key, 2 * key);
        values += line;
    }
    home.writeRegistry(keyFile(values));
    loadSettings();
    expectWeights(world.baitModeWeights, {1, 2, 3, 10, 5, 6, 7, 8});
    expectWeights(world.majorModeWeights, {0, 2, 4, 6, 8, 10, 12, 14});
}

// Two rules: a file without fps leaves the current value, here 30 and not the default 20, and once
// fps is loaded, resetting the world's settings does not undo it.
TEST_F(SettingsStore, FpsChangesOnlyWhenStored) {
    fps = 30;
    home.writeRegistry(keyFile("\"fsize\"=dword:00000019"));
    loadSettings();
    EXPECT_EQ(fps, 30);

    fps = defaultFps;
    home.writeRegistry(keyFile("\"fps\"=dword:0000001e"));
    loadSettings();
    world.setDefaults();
    EXPECT_EQ(fps, 30);
}

// A value as set, as it must read back, and optionally its exact line in the file. `saved` and
// `loaded` differ where the stored whole number cannot hold the fraction.
struct RoundTrip {
    const char* name;
    double saved;
    double loaded;
    const char* stored;  // the value's line in the file, where the form matters
};

TEST_F(SettingsStore, SavedSettingsLoadBack) {
    // The fraction beyond the stored unit is dropped, not rounded: bspeed 40.9 becomes 40, and
    // tail_length 2.25 is stored as 22 (0x16) and loads as 2.2. tail_opaq guards the other side:
    // 0.29 * 100 is slightly below 29 in a double, yet 29 (0x1d) must be stored. A negative number
    // is stored in two's complement, so -50 is ffffffce.
    const RoundTrip fields[] = {
        {"minbaits", 3, 3, nullptr},
        {"maxbaits", 7, 7, nullptr},
        {"minmites", -50, -50, "\"minmites\"=dword:ffffffce"},
        {"maxmites", 300, 300, nullptr},
        {"fsize", 2.3, 2.3, "\"fsize\"=dword:00000017"},
        {"bspeed", 40.9, 40, "\"bspeed\"=dword:00000028"},
        {"baccel", 700, 700, nullptr},
        {"fspeed", 120, 120, nullptr},
        {"faccel", 250, 250, nullptr},
        {"hue_rate", 20, 20, nullptr},
        {"tail_length", 2.25, 2.2, "\"tail_length\"=dword:00000016"},
        {"tail_width", 3.1, 3.1, "\"tail_width\"=dword:0000001f"},
        {"tail_opaq", 0.29, 0.29, "\"tail_opaq\"=dword:0000001d"},
        {"glow_factor", 1.7, 1.7, nullptr},
        {"wind_speed", 4.5, 4.5, nullptr},
        {"draw_bait", 1, 1, "\"draw_bait\"=dword:00000001"},
        {"fast_forward", 2, 2, nullptr},
        {"fps", 30, 30, "\"fps\"=dword:0000001e"},
    };
    for (const RoundTrip& field : fields) {
        for (const SettingValue& value : settingValues) {
            if (std::string(value.name) == field.name)
                setSetting(value, world.settings, field.saved);
        }
    }
    // One table rises from 1 to 8 and the other falls from 8 to 1, so swapped tables or reversed
    // keys cannot pass unnoticed.
    for (int key = 0; key < 8; ++key) {
        world.baitModeWeights.setWeight(key, key + 1);
        world.majorModeWeights.setWeight(key, 8 - key);
    }
    saveSettings();
    const std::string file = home.readRegistry();
    for (const RoundTrip& field : fields) {
        if (field.stored) {
            // The line ends on both sides make this match a complete line, so extra digits or a
            // different spelling of the name fail.
            EXPECT_NE(file.find(std::string("\r\n") + field.stored + "\r\n"), std::string::npos)
                << field.stored << "\n"
                << file;
        }
    }

    // Clears what was just set, so that the values checked below can only have come from the file.
    world.reset();
    fps = defaultFps;
    loadSettings();
    std::map<std::string, double> loaded;
    for (const RoundTrip& field : fields)
        loaded[field.name] = field.loaded;
    expectSettings(loaded, "a save");
    expectWeights(world.baitModeWeights, {1, 2, 3, 4, 5, 6, 7, 8});
    expectWeights(world.majorModeWeights, {8, 7, 6, 5, 4, 3, 2, 1});
}

// Fixes the exact bytes of a first save: the REGEDIT4 header with CRLF, the settings down to fps,
// then bmode0 to bmode7 and smode0 to smode7, and a closing blank line. Changing a default, a
// scale or the order of the table changes this text; fsize 1.5, for example, is stored as 15
// (0x0f).
TEST_F(SettingsStore, ANewFileHoldsEveryValueInOrder) {
    saveSettings();
    EXPECT_EQ(home.readRegistry(),
              "REGEDIT4\r\n"
              "\r\n"
              "[HKEY_CURRENT_USER\\Software\\Glowmites\\2.0]\r\n"
              "\"minbaits\"=dword:00000002\r\n"
              "\"maxbaits\"=dword:00000005\r\n"
              "\"minmites\"=dword:00000064\r\n"
              "\"maxmites\"=dword:000000af\r\n"
              "\"fsize\"=dword:0000000f\r\n"
              "\"bspeed\"=dword:00000032\r\n"
              "\"baccel\"=dword:00000258\r\n"
              "\"fspeed\"=dword:00000064\r\n"
              "\"faccel\"=dword:0000012c\r\n"
              "\"hue_rate\"=dword:0000000f\r\n"
              "\"tail_length\"=dword:00000016\r\n"
              "\"tail_width\"=dword:00000019\r\n"
              "\"tail_opaq\"=dword:0000003c\r\n"
              "\"glow_factor\"=dword:00000014\r\n"
              "\"wind_speed\"=dword:0000001e\r\n"
              "\"draw_bait\"=dword:00000000\r\n"
              "\"fast_forward\"=dword:00000001\r\n"
              "\"fps\"=dword:00000014\r\n"
              "\"bmode0\"=dword:0000000a\r\n"
              "\"bmode1\"=dword:00000014\r\n"
              "\"bmode2\"=dword:0000000a\r\n"
              "\"bmode3\"=dword:0000000a\r\n"
              "\"bmode4\"=dword:0000000a\r\n"
              "\"bmode5\"=dword:0000000f\r\n"
              "\"bmode6\"=dword:0000000a\r\n"
              "\"bmode7\"=dword:0000000a\r\n"
              "\"smode0\"=dword:0000000a\r\n"
              "\"smode1\"=dword:00000005\r\n"
              "\"smode2\"=dword:0000000a\r\n"
              "\"smode3\"=dword:0000000a\r\n"
              "\"smode4\"=dword:0000000a\r\n"
              "\"smode5\"=dword:0000000a\r\n"
              "\"smode6\"=dword:0000000a\r\n"
              "\"smode7\"=dword:0000000a\r\n"
              "\r\n");
}

// One file format for the same test text. `encode` turns the text into the bytes of the file and
// `decode` turns saved bytes back, so the checks can be written once in plain text.
struct EncodingCase {
    const char* name;
    std::string (*encode)(const std::string& text);
    std::string (*decode)(const std::string& bytes);
    const char* header;
    const char* lineEnd;
};

TEST_F(SettingsStore, ASaveKeepsEverythingElseInTheFile) {
    auto same = [](const std::string& s) { return s; };
    const EncodingCase cases[] = {
        {"REGEDIT4 with LF", same, same, "REGEDIT4", "\n"},
        {"version 5 in UTF-16LE", toUtf16, fromUtf16, "Windows Registry Editor Version 5.00",
         "\r\n"},
    };
    for (const EncodingCase& c : cases) {
        const std::string n = c.lineEnd;
        const std::string before = std::string(c.header) + n + "; my notes" + n + n +
                                   "[HKEY_CURRENT_USER\\Software\\Other]" + n +
                                   "\"keep\"=hex:01,02,\\" + n + "  03" + n + n + keyLine + n;
        // A value of ours in odd spelling and spacing, then one that the program does not know.
        // The save must rewrite the first in place with its name kept, 0x19 becoming 0x1e for 3.0,
        // and leave the second alone. The missing values follow directly after it, ahead of the
        // blank line that opens `after`.
        const std::string ours = "\"FSIZE\" = dword:19" + n + "\"mine\"=\"x\"" + n;
        const std::string after =
            n + "[HKEY_CURRENT_USER\\Software\\Glowmites\\2.0\\Sub]" + n + "@=\"y\"" + n;
        home.writeRegistry(c.encode(before + ours + after));
        world.reset();
        loadSettings();
        EXPECT_EQ(world.settings.fsize, 2.5) << c.name;
        world.settings.fsize = 3;
        saveSettings();

        const std::string file = home.readRegistry();
        // The byte-order mark must be there exactly when the file started as UTF-16, so a save
        // keeps the encoding it found.
        EXPECT_EQ(file.substr(0, 2) == "\xFF\xFE", c.encode == toUtf16) << c.name;
        const std::string text = c.decode(file);
        EXPECT_TRUE(text.starts_with(before + "\"FSIZE\"=dword:0000001e" + n + "\"mine\"=\"x\"" +
                                     n + "\"minbaits\"="))
            << c.name << "\n"
            << text;
        EXPECT_TRUE(text.ends_with("\"smode7\"=dword:0000000a" + n + after)) << c.name << text;
        if (n == "\n") {
            EXPECT_EQ(text.find('\r'), std::string::npos) << c.name;
        }
        world.reset();
        loadSettings();
        EXPECT_EQ(world.settings.fsize, 3) << c.name;
    }
}

// The file's folder name and its text at fault are the user's: the message shows them on one
// line, with nothing a terminal would act on.
TEST_F(SettingsStore, ACorruptFileIsReportedOnOneLineSafeForATerminal) {
    const std::string folder = home.path() + "/a\nb\x1b[31m";
    fs::create_directories(folder + "/glowmites");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before loadSettings reads it.
    std::ofstream(folder + "/glowmites/registry.reg", std::ios::binary)
        << keyFile("\"fsize\"=dword:\x1b[2J\r\n");
    setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    testing::internal::CaptureStderr();
    loadSettings();
    const std::string message = testing::internal::GetCapturedStderr();
    EXPECT_EQ(message, "glowmites: ignoring " + home.path() +
                           "/a\\nb\\e[31m/glowmites/registry.reg (line 4: dword data must be 1 "
                           "to 8 hex digits, not '\\e[2J'); the settings keep their defaults\n");
}

TEST_F(SettingsStore, ACorruptFileGivesDefaultsAndIsNeverOverwritten) {
    const std::string corrupt = keyFile("\"fsize\"=dword:00000019\r\n\"tail_opaq\"=dword:3b;");
    home.writeRegistry(corrupt);
    world.settings.fsize = 9;

    testing::internal::CaptureStderr();
    loadSettings();
    const std::string loadMessage = testing::internal::GetCapturedStderr();
    expectSettings({}, "a corrupt file");
    EXPECT_NE(loadMessage.find(home.registryFile() + " (line 5: "), std::string::npos)
        << loadMessage;
    // Said once, not once per value.
    EXPECT_EQ(loadMessage.find('\n'), loadMessage.size() - 1) << loadMessage;

    world.settings.fsize = 4;
    testing::internal::CaptureStderr();
    saveSettings();
    const std::string saveMessage = testing::internal::GetCapturedStderr();
    EXPECT_EQ(home.readRegistry(), corrupt);
    EXPECT_NE(saveMessage.find("not saving"), std::string::npos) << saveMessage;
    EXPECT_NE(saveMessage.find(home.registryFile() + " (line 5: "), std::string::npos)
        << saveMessage;
    EXPECT_EQ(world.settings.fsize, 4);  // what the dialog set stays in memory
}

// In a child process: when the tests run as root (who may write anywhere), hands `home` to
// nobody and becomes nobody; the child exits with 10 to 12 when it cannot.
void becomeOrdinaryUserOwning(const TempConfigHome& home) {
    // Without root there is nothing to give up: the process already owns what it made.
    if (geteuid() != 0)
        return;
    constexpr uid_t nobody = 65534;
    // The iterator below does not yield the folder it starts from, so that one is handed over
    // separately. lchown changes a symbolic link itself and not what it points to.
    if (lchown(home.path().c_str(), nobody, nobody) != 0)
        _exit(10);
    for (const auto& entry : fs::recursive_directory_iterator(home.path()))
        if (lchown(entry.path().c_str(), nobody, nobody) != 0)
            _exit(11);
    // Groups go first and the user last, because after setuid the process no longer has the right
    // to change its groups. It cannot become root again, which is why this belongs in a child.
    if (setgroups(0, nullptr) != 0 || setgid(nobody) != 0 || setuid(nobody) != 0)
        _exit(12);
}

// Everything a child writes into the pipe end `fd` until it closes it; closes `fd`.
std::string readToEnd(int fd) {
    std::string text;
    char buffer[512];
    // read returns 0 only when no process holds the write end open any more, so the caller must
    // close its own copy first or this loop never ends. A read error ends it too, with the text
    // received so far.
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, n);
    close(fd);
    return text;
}

// Runs saveSettings in a child process, as an ordinary user when the tests run as root (who
// may write anywhere), after `limit` ran there. Returns whether it exited normally and what
// it wrote on stderr.
std::pair<bool, std::string> saveInChild(const TempConfigHome& home, void (*limit)()) {
    // The bool says that saveSettings returned and the child was not killed, not that the save
    // worked; the stderr text tells that. `home` serves only to change owners: saveSettings takes
    // no path and finds the file through the environment the child inherits.
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return {false, "no pipe"};
    const pid_t child = fork();
    if (child == 0) {
        dup2(pipeEnds[1], STDERR_FILENO);
        becomeOrdinaryUserOwning(home);
        if (limit)
            limit();
        saveSettings();
        // _exit leaves without running the exit handlers or flushing the stdio buffers copied from
        // the test process, and keeps the child from going on with the remaining tests.
        _exit(0);
    }
    close(pipeEnds[1]);
    // Read before waiting: a child with more to say than the pipe holds would block in its write,
    // and waiting first would then hang both processes.
    const std::string errors = readToEnd(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return {WIFEXITED(status) && WEXITSTATUS(status) == 0, errors};
}

// One way to make a save fail. `prepare` runs in the test process before the fork, `limit` in the
// child just before saving, and `reason` is the system's error text that the message must contain.
struct CommitFailure {
    const char* name;
    void (*prepare)(const TempConfigHome& home);
    void (*limit)();  // in the saving process
    const char* reason;
};

TEST_F(SettingsStore, AFailedSaveWritesNothingAndSaysWhy) {
    const CommitFailure cases[] = {
        {"read-only folder",
         [](const TempConfigHome& home) {
             home.writeRegistry(keyFile("\"fsize\"=dword:00000019"));
             // Takes write permission from the folder but not from the file, so the refusal has to
             // come from the folder.
             fs::permissions(home.path() + "/glowmites",
                             fs::perms::owner_read | fs::perms::owner_exec);
         },
         nullptr, "Permission denied"},
        {"folder cannot be made",
         [](const TempConfigHome& home) {
             fs::permissions(home.path(), fs::perms::owner_read | fs::perms::owner_exec);
         },
         nullptr, "Permission denied"},
        {"file size limit",
         [](const TempConfigHome& home) {
             home.writeRegistry(keyFile("\"fsize\"=dword:00000019"));
         },
         [] {
             // By default SIGXFSZ would kill the child at the first write past the limit. Ignored,
             // it lets the write fail with an error that the save can report. The 100 bytes are
             // too few for the full set of values, and the limit does not apply to the pipe that
             // carries the message.
             signal(SIGXFSZ, SIG_IGN);
             const rlimit fileSize{100, 100};
             setrlimit(RLIMIT_FSIZE, &fileSize);
         },
         "File too large"},
    };
    for (const CommitFailure& c : cases) {
        const TempConfigHome failing;
        c.prepare(failing);
        const auto before = failing.contents();
        const auto [exited, errors] = saveInChild(failing, c.limit);
        EXPECT_TRUE(exited) << c.name << ": " << errors;
        EXPECT_NE(errors.find("could not save the settings to " + failing.registryFile()),
                  std::string::npos)
            << c.name << ": " << errors;
        EXPECT_NE(errors.find(c.reason), std::string::npos) << c.name << ": " << errors;
        // The comparison with the state before the save covers the old settings and would also
        // reveal a partly written file left behind.
        EXPECT_EQ(failing.contents(), before) << c.name;
        // Gives the owner full access again, without which the entries of a read-only folder could
        // not be deleted afterwards.
        fs::permissions(failing.path(), fs::perms::owner_all, fs::perm_options::add);
        if (fs::exists(failing.path() + "/glowmites"))
            fs::permissions(failing.path() + "/glowmites", fs::perms::owner_all,
                            fs::perm_options::add);
    }
}

}  // namespace

TEST_F(SettingsStore, ARestrictiveUmaskStillGivesAPrivateFolderAndFile) {
    // Either mask would cut the modes if they were only passed at creation: under 0277 a folder
    // asked for as 0700 comes out as 0500 and a file asked for as 0600 as 0400. The exact modes
    // checked below therefore require the save to set them regardless of the umask.
    for (const mode_t mask : {mode_t{0277}, mode_t{0777}}) {
        char trace[16];
        std::snprintf(trace, sizeof trace, "umask %04o", static_cast<unsigned>(mask));
        SCOPED_TRACE(trace);
        const TempConfigHome fresh;
        // saveInChild takes a plain function pointer, so the lambda cannot capture `mask`. A
        // static needs no capture, and the child gets the value assigned here when it is forked.
        static mode_t maskInChild;
        maskInChild = mask;
        const auto [exited, errors] = saveInChild(fresh, [] { umask(maskInChild); });
        EXPECT_TRUE(exited) << errors;
        // A normal exit does not show that the save worked, so the empty stderr is checked as
        // well.
        EXPECT_EQ(errors, "");
        struct stat folder, file;
        ASSERT_EQ(stat((fresh.path() + "/glowmites").c_str(), &folder), 0);
        EXPECT_EQ(folder.st_mode & 0777, 0700u);
        ASSERT_EQ(stat(fresh.registryFile().c_str(), &file), 0);
        EXPECT_EQ(file.st_mode & 0777, 0600u);
    }
}

// A save adds the key and its values to a file that is already large. Starting one byte below 1
// MiB, the result passes 1 MiB and must still load. With only 16 bytes left below the limit it
// would not fit, so the save must refuse and keep the file as it was.
TEST_F(SettingsStore, EveryFileASaveWritesReadsBack) {
    struct Case {
        const char* name;
        std::size_t size;  // of a valid file without the settings key
        bool saved;
    };
    const Case cases[] = {
        {"1 MiB less a byte", (1 << 20) - 1, true},
        {"just within the limit", maxRegistryFileSize - 16, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string file = "REGEDIT4\r\n";
        const std::string comment = ";" + std::string(97, 'c') + "\r\n";
        while (file.size() + comment.size() <= c.size)
            file += comment;
        file += std::string(c.size - file.size() - 2, ';') + "\r\n";
        ASSERT_EQ(file.size(), c.size);
        home.writeRegistry(file);
        world.reset();
        fps = defaultFps;
        testing::internal::CaptureStderr();
        loadSettings();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

        world.settings.fsize = 3.3;
        fps = 33;
        testing::internal::CaptureStderr();
        saveSettings();
        const std::string errors = testing::internal::GetCapturedStderr();
        const std::string written = home.readRegistry();
        world.reset();
        fps = defaultFps;
        testing::internal::CaptureStderr();
        loadSettings();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        if (c.saved) {
            EXPECT_EQ(errors, "");
            EXPECT_GT(written.size(), 1u << 20);
            EXPECT_TRUE(written.starts_with(file));
            EXPECT_EQ(world.settings.fsize, 3.3);
            EXPECT_EQ(fps, 33);
        } else {
            EXPECT_NE(errors.find("would be larger than 1088 KiB"), std::string::npos) << errors;
            // Compared inside EXPECT_TRUE so that a failure does not print two texts of over a
            // mebibyte.
            EXPECT_TRUE(written == file) << "the file changed";
            EXPECT_EQ(world.settings.fsize, 1.5);
        }
    }
}

// What loadSettings and then saveSettings report in a child process, run as in saveInChild.
struct ReportedProblems {
    StoreResult load;
    StoreResult save;
};

// The child sends two records through the pipe, the load's and then the save's: '1' or '0' for ok,
// the message, and a zero byte. If the child stops early, the results it did not send keep their
// initial state.
ReportedProblems loadAndSaveInChild(const TempConfigHome& home, void (*prepare)()) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return {};
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        becomeOrdinaryUserOwning(home);
        if (prepare)
            prepare();
        // Discards what the two calls print on stderr, as the results are taken from their return
        // values.
        const int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, STDERR_FILENO);
        // The elements of a braced list are evaluated from left to right, so the load is certain
        // to run before the save.
        const StoreResult results[] = {loadSettings(), saveSettings()};
        for (const StoreResult& r : results) {
            const std::string record = (r.ok ? "1" : "0") + r.message + '\0';
            if (write(pipeEnds[1], record.data(), record.size()) < 0)
                _exit(13);
        }
        _exit(0);
    }
    close(pipeEnds[1]);
    const std::string records = readToEnd(pipeEnds[0]);
    waitpid(child, nullptr, 0);
    ReportedProblems reported;
    StoreResult* next[] = {&reported.load, &reported.save};
    std::size_t start = 0;
    for (StoreResult* r : next) {
        const std::size_t end = records.find('\0', start);
        // Stops at a missing or empty record. For "1\0" followed by "0text\0" the first pass finds
        // the end at 1 and gives ok with an empty message; the second starts at 2 and gives a
        // failure with "text".
        if (end == std::string::npos || end == start)
            break;
        r->ok = records[start] == '1';
        r->message = records.substr(start + 1, end - start - 1);
        start = end + 1;
    }
    return reported;
}

TEST_F(SettingsStore, AStoreThatCannotBeUsedSaysWhereAndWhy) {
    // `make` spoils the folder before the fork and `prepare` changes the child's environment. A
    // case with neither is the full file system, which the loop sets up itself.
    struct Case {
        const char* name;
        void (*make)(const TempConfigHome& home);  // in this process
        void (*prepare)();                         // in the child
        const char* loadReason;                    // null when the load is fine
        const char* saveReason;
    };
    const Case cases[] = {
        {"a folder",
         [](const TempConfigHome& home) { fs::create_directories(home.registryFile()); }, nullptr,
         "not a regular file", "the file cannot be used (not a regular file)"},
        {"unreadable",
         [](const TempConfigHome& home) {
             home.writeRegistry(keyFile("\"fsize\"=dword:00000019"));
             // Mode bits do not stop root from reading, so this case relies on the child giving up
             // root before it loads.
             fs::permissions(home.registryFile(), fs::perms::none);
         },
         nullptr, "Permission denied", "the file cannot be used (Permission denied)"},
        {"unparsable",
         [](const TempConfigHome& home) { home.writeRegistry(keyFile("\"fsize\"=dword:xyz")); },
         nullptr, "line 4: ", "the file cannot be used (line 4: "},
        {"a full file system", nullptr, nullptr, nullptr, "No space left on device"},
        {"no home", nullptr,
         [] {
             unsetenv("XDG_CONFIG_HOME");
             unsetenv("HOME");
         },
         nullptr, "neither XDG_CONFIG_HOME nor HOME names an absolute folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TempConfigHome failing;
        // Declared after `failing` and so destroyed before it, while the folder it was given still
        // exists.
        std::optional<FullFileSystem> full;
        if (!c.make && !c.prepare) {
            full.emplace(failing.path());
            if (!full->mounted()) {
                std::printf("skipping \"%s\": %s\n", c.name, full->whyNot().c_str());
                // Goes on to the next case instead of using GTEST_SKIP, which would leave the
                // whole test and lose the cases after this one.
                continue;
            }
        }
        if (c.make)
            c.make(failing);
        const ReportedProblems reported = loadAndSaveInChild(failing, c.prepare);
        // `prepare` is set only where both variables are removed. No real path can be formed then,
        // so the message names the location by its variable.
        const std::string file =
            c.prepare ? "$XDG_CONFIG_HOME/glowmites/registry.reg" : failing.registryFile();
        if (c.loadReason) {
            EXPECT_FALSE(reported.load.ok);
            const std::string& m = reported.load.message;
            EXPECT_NE(m.find("could not read its settings from " + file + ": " + c.loadReason),
                      std::string::npos)
                << m;
            EXPECT_NE(m.find("changes cannot be saved until it is fixed or removed"),
                      std::string::npos)
                << m;
        } else {
            EXPECT_TRUE(reported.load.ok) << reported.load.message;
        }
        EXPECT_FALSE(reported.save.ok);
        const std::string& m = reported.save.message;
        EXPECT_TRUE(m.starts_with("Glowmites could not save the settings to " + file + ": ")) << m;
        EXPECT_NE(m.find(c.saveReason), std::string::npos) << m;
    }
}

TEST_F(SettingsStore, ValuesBeyondTheStoredRangeSaturateAndNaNStoresZero) {
    struct Case {
        const char* name;
        double value;
        const char* stored;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // 3e9 and 4294967295 fit an unsigned 32-bit number but not a signed one. They must stop at
    // 7fffffff, since their plain bit patterns would load back as negative numbers; 4294967295
    // would return as -1.
    const Case cases[] = {
        {"fsize", 1e300, "7fffffff"},
        {"fsize", -1e300, "80000000"},
        {"bspeed", 3e9, "7fffffff"},
        {"hue_rate", -3e9, "80000000"},
        {"wind_speed", -inf, "80000000"},
        {"tail_opaq", nan, "00000000"},
        {"fps", inf, "7fffffff"},
        {"fps", nan, "00000000"},
        {"bmode2", 4294967295.0, "7fffffff"},
        {"smode6", 1e12, "7fffffff"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " = " + std::to_string(c.value));
        // The file from the case before stays in `home`, so later saves update it. The reset
        // returns that case's setting to its default, leaving one extreme value at a time.
        world.reset();
        fps = defaultFps;
        const std::string name = c.name;
        if (name.starts_with("bmode") || name.starts_with("smode")) {
            WeightedTable& table = name[0] == 'b' ? world.baitModeWeights : world.majorModeWeights;
            // The last character of the name is the key: "smode6" sets key 6 of the major table.
            table.setWeight(name.back() - '0', c.value);
        } else {
            for (const SettingValue& value : settingValues)
                if (value.name == name)
                    setSetting(value, world.settings, c.value);
        }
        // Clipping a value is not a failure, so the save must still report ok.
        EXPECT_TRUE(saveSettings().ok);
        const std::string line = "\"" + name + "\"=dword:" + c.stored + "\r\n";
        EXPECT_NE(home.readRegistry().find(line), std::string::npos) << home.readRegistry();
    }
}
