// Glowmites' entry in ~/.xscreensaver as settings: what its options set, and the entry rewritten
// for other settings with the options XScreenSaver's panel writes, every other byte kept.

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "platform/linux/command_line/setting_options.h"
#include "platform/linux/xscreensaver/xscreensaver_entry.h"
#include "platform/linux/xscreensaver/xscreensaver_xml.h"

namespace {

// Every stored value at its default but for `changed`.
StoredValues storedWith(const std::map<std::string, std::int32_t>& changed) {
    // The values follow the order of settingOptions(). A name in `changed` that matches no option
    // is ignored without an error, so a misspelt one leaves its case at the defaults.
    StoredValues values;
    for (const SettingOption& option : settingOptions()) {
        const auto found = changed.find(option.valueName);
        values.emplace_back(option.valueName,
                            found == changed.end() ? option.defaultStored : found->second);
    }
    return values;
}

// A list as xscreensaver-settings 6.06 writes it, around the given Glowmites entry.
std::string preferencesWith(const std::string& glowmitesEntry) {
    // In the file, entries are parted by a literal \n, then a backslash and a real line break. The
    // given entry comes last in the list and brings no separator of its own. The lines before and
    // after the list let the rewriting test notice a change outside the entry.
    return "# XScreenSaver Preferences File\nmode:\t\tone\nselected:\t2\n\nprograms:\t\t\t\t\t"
           "\t      \\\n\t\t\t\tmaze -root\t\t\t\t    \\n\\\n- GL: \t\t\t\tpipes -root\t\t\t"
           "    \\n\\\n" +
           glowmitesEntry + "\t    \\n\\\n\n\npointerHysteresis:  10\n";
}

TEST(GlowmitesEntry, ReadsTheSettingsOfTheFirstEntryThatRunsGlowmites) {
    using Outcome = EntrySettings::Outcome;
    const struct {
        const char* name;
        std::string file;
        Outcome outcome;
        // Holds just the options the entry names, not the defaults of the rest: "-root -baits
        // -bmode1 21" gives two values, and the flag counts as 1.
        StoredValues values;
    } cases[] = {
        {"no file", "", Outcome::NotListed, {}},
        {"not listed", preferencesWith("\t\t\t\txlyap -root"), Outcome::NotListed, {}},
        {"as the panel writes it",
         preferencesWith("  GL: \t\t   \"Glowmites\" \tglowmites -root -baits -bmode1 21"),
         Outcome::Listed,
         {{"draw_bait", 1}, {"bmode1", 21}}},
        {"disabled, by its full path, options with two dashes",
         preferencesWith("- GL: /usr/bin/glowmites --root --tail-opaq 90 --frame-rate 30"),
         Outcome::Listed,
         {{"tail_opaq", 90}, {"fps", 30}}},
        {"listed twice: the first entry counts",
         preferencesWith("\t\t\t\tglowmites -root -fsize 20 \\n\\\n glowmites -root -fsize 30"),
         Outcome::Listed,
         {{"fsize", 20}}},
        {"an option the saver does not take",
         preferencesWith("\t\t\t\tglowmites -root -wibble 3"),
         Outcome::Unusable,
         {}},
        {"a value that is not a number",
         preferencesWith("\t\t\t\tglowmites -root -tail-opaq lots"),
         Outcome::Unusable,
         {}},
        {"two lists", "programs: glowmites -root\nprograms: maze -root\n", Outcome::Unusable, {}},
    };
    for (const auto& c : cases) {
        // Names the case in a failure message, since the checks below are shared by all of them.
        SCOPED_TRACE(c.name);
        const EntrySettings read = entrySettings(c.file);
        EXPECT_EQ(read.outcome, c.outcome) << read.reason;
        EXPECT_EQ(read.values, c.values);
        // A reason is given exactly when the entry is unusable; a file that does not list the
        // saver is no error and has none.
        EXPECT_EQ(read.reason.empty(), c.outcome != Outcome::Unusable) << read.reason;
    }
}

// Each case compares the whole file text, so a stray change of white space fails too. Setting
// options are taken out and written again after the remaining arguments: "-fps -root  -fsize 20
// -visual best" with fsize 30 becomes "-fps -root -visual best -fsize 30". Here -fps is one of the
// arguments that stay, while -frame-rate, which sets the stored `fps`, is dropped at its default.
TEST(GlowmitesEntry, RewritesOnlyItsSettingOptions) {
    const std::string panelEntry = "  GL: \t\t   \"Glowmites\" \tglowmites -root";
    const struct {
        const char* name;
        std::string before;
        std::map<std::string, std::int32_t> stored;  // the values that are not the defaults
        std::string after;                           // empty: nothing to change
    } cases[] = {
        {"values added after -root",
         preferencesWith(panelEntry),
         {{"tail_opaq", 90}, {"draw_bait", 1}, {"smode7", 0}},
         preferencesWith(panelEntry + " -baits -tail-opaq 90 -smode7 0")},
        {"a value back at its default and the baits off are dropped",
         preferencesWith(panelEntry + " -baits -tail-opaq 90 -fsize 20"),
         {{"fsize", 25}},
         preferencesWith(panelEntry + " -fsize 25")},
        {"the defaults leave the bare command",
         preferencesWith(panelEntry + " --no-baits -frame-rate 30"),
         {},
         preferencesWith(panelEntry)},
        {"other arguments stay, in their order",
         preferencesWith("- GL: /opt/bin/glowmites -fps -root  -fsize 20 -visual best"),
         {{"fsize", 30}},
         preferencesWith("- GL: /opt/bin/glowmites -fps -root -visual best -fsize 30")},
        {"an entry over two lines is joined",
         "programs: \\\n  glowmites -root \\\n -fsize 20 \\n\\\n  maze -root\nlock: False\n",
         {{"fsize", 30}},
         "programs: \\\n  glowmites -root -fsize 30 \\n\\\n  maze -root\nlock: False\n"},
        {"the same settings change nothing",
         preferencesWith(panelEntry + " -tail-opaq 90"),
         {{"tail_opaq", 90}},
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const EntryEdit edit =
            withEntrySettings(c.before, settingsDialogTemplate(), storedWith(c.stored));
        // An unchanged entry is judged by its outcome alone; its text is not compared.
        if (c.after.empty()) {
            EXPECT_EQ(edit.outcome, EntryEdit::Outcome::Unchanged) << edit.reason;
            continue;
        }
        // A failure here ends the whole test, including the cases still to come, because the text
        // below has no meaning without a change.
        ASSERT_EQ(edit.outcome, EntryEdit::Outcome::Changed) << edit.reason;
        EXPECT_EQ(edit.text, c.after);
        // Read back, the entry gives what was stored.
        const EntrySettings read = entrySettings(edit.text);
        // The map removes the order, so only names and values count. This comparison works because
        // `stored` lists no value that equals its default: such a value would be left out of the
        // entry and be missing here.
        std::map<std::string, std::int32_t> given(read.values.begin(), read.values.end());
        EXPECT_EQ(given, c.stored);
    }

    // A saver that is not in the list is reported, not added.
    const std::string notListed = preferencesWith("\t\t\t\txlyap -root");
    EXPECT_EQ(withEntrySettings(notListed, settingsDialogTemplate(), storedWith({})).outcome,
              EntryEdit::Outcome::NotListed);
    // One unknown option makes the whole entry unusable, even though the settings asked for are
    // all defaults.
    EXPECT_EQ(withEntrySettings(preferencesWith(panelEntry + " -wibble"), settingsDialogTemplate(),
                                storedWith({}))
                  .outcome,
              EntryEdit::Outcome::Unusable);
}

// The panel writes its options in the order of glowmites.xml, and so does the entry: a panel
// that saves what it read changes nothing.
TEST(GlowmitesEntry, WritesTheOptionsInThePanelsOrderAndSpelling) {
    // A file that cannot be read gives empty text; the loop then finds nothing and the size check
    // after it fails.
    std::ifstream in(XSCREENSAVER_XML, std::ios::binary);
    std::ostringstream xml;
    xml << in.rdbuf();
    std::string expected;
    std::map<std::string, std::int32_t> changed;
    const std::string text = xml.str();
    // The search text is 5 characters long, so `at + 5` is the first character of the id. The
    // space in front keeps out attributes whose names merely end in "id".
    for (std::size_t at = text.find(" id=\""); at != std::string::npos;
         at = text.find(" id=\"", at + 1)) {
        const std::string id = text.substr(at + 5, text.find('"', at + 5) - at - 5);
        // This takes the first "arg" after the id, which also matches a longer name such as
        // "arg-set". Each id must therefore stand before its own argument, or the one of the next
        // element would be read.
        const std::size_t argAt = text.find("arg", at);
        const std::size_t quote = text.find('"', argAt);
        const std::string arg = text.substr(quote + 1, text.find('"', quote + 1) - quote - 1);
        const SettingOption* option = nullptr;
        for (const SettingOption& candidate : settingOptions())
            if (candidate.valueName == id)
                option = &candidate;
        // Stops before the null pointer is used below.
        ASSERT_NE(option, nullptr) << id;
        // A value one above the default; for the flag, checked.
        changed[id] = option->defaultStored + 1;
        // For an argument ending in " %", only the percent sign is cut and the space stays: with a
        // stored default of 50, "-fsize %" would add " -fsize 51". A flag has no placeholder and
        // is added as it stands.
        expected += " " + (arg.ends_with(" %") ? arg.substr(0, arg.size() - 1) +
                                                     std::to_string(option->defaultStored + 1)
                                               : arg);
    }
    // Each id found was a known option and the map counts a repeated one once, so equal sizes mean
    // that the XML covers all options.
    EXPECT_EQ(changed.size(), settingOptions().size());
    // `expected` follows the order of the XML, whereas storedWith follows settingOptions(), so
    // panelOptions has to take its order from the template.
    EXPECT_EQ(panelOptions(settingsDialogTemplate(), storedWith(changed)), expected);
}

}  // namespace
