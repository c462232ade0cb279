// --add-to-xscreensaver on real files: the one entry added to ~/.xscreensaver, every other byte
// kept, nothing changed a second time, and files it cannot use left as they are.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/file_owner.h"
#include "support/temp_config.h"

namespace {

using namespace std::chrono_literals;

// It stops right after the command, with no separator or line end, so that a case can append what
// it expects next: options, a separator or a plain line end.
const std::string entryLine = "\t\t\t\tGL: \"Glowmites\" glowmites -root";

std::string readFile(const std::string& path) {
    // A file that cannot be opened gives an empty string, so a missing file shows up as a failed
    // comparison in the caller.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// An existing file is emptied first. The stream closes on return, so the bytes are in the file
// before a test changes its mode or starts the program.
void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

struct Outcome {
    // An empty status equals neither 0 nor 1, so a run that yields no exit status fails the checks
    // for success as well as those for refusal.
    std::optional<int> status;
    std::string out, err;
};

// As the user whose home and settings folder `home` is.
Outcome addToList(const std::string& home) {
    // One folder serves as both HOME and XDG_CONFIG_HOME, so a test that stores settings and a
    // list finds both under home.path().
    ChildProcess program({GLOWMITES_PROGRAM, "--add-to-xscreensaver"},
                         {{"HOME", home}, {"XDG_CONFIG_HOME", home}});
    Outcome run;
    run.status = program.waitForExit(10s);
    run.out = program.output();
    run.err = program.errorOutput();
    return run;
}

// The lines of XScreenSaver's own list, the first without its "*".
std::vector<std::string> shippedListLines() {
    // If this file is missing the text is empty and so is the returned list, which the caller has
    // to check before it uses back().
    std::istringstream in(readFile("/etc/X11/app-defaults/XScreenSaver"));
    std::vector<std::string> lines;
    bool inList = false;
    for (std::string line; std::getline(in, line);) {
        // This test comes before the one for the heading, so that lines after the heading are
        // taken whatever they hold. The line is stored before its end is looked at: the first one
        // without a closing backslash still belongs to the value and is its last. The empty()
        // check keeps back() off an empty string.
        if (inList) {
            lines.push_back(line);
            if (line.empty() || line.back() != '\\')
                break;
        } else if (line.starts_with("*programs:")) {
            // Dropping the "*" gives "programs:", the form in which the list is expected in the
            // user's own file.
            lines.push_back(line.substr(1));
            inList = true;
        }
    }
    return lines;
}

struct EditCase {
    const char* name;
    std::string before;
    std::string after;  // the same as before: nothing may change
};

TEST(AddToXScreenSaver, AddsTheOneEntryAndKeepsEveryOtherByte) {
    const EditCase cases[] = {
        {"as xscreensaver-settings writes it: a separator on the last entry, then an empty line",
         "# XScreenSaver Preferences File\nprograms:\t\t\t\t\t\t\t\t      \\\n"
         "\t\t\t\tmaze --root\t\t\t\t    \\n\\\n- GL: \t\t\t\tpipes --root\t\t\t    \\n\\\n"
         "  GL: \t\t   \"Rings\" \trings -root -count 3\t    \\n\\\n\n\npointerHysteresis:  10\n",
         "# XScreenSaver Preferences File\nprograms:\t\t\t\t\t\t\t\t      \\\n"
         "\t\t\t\tmaze --root\t\t\t\t    \\n\\\n- GL: \t\t\t\tpipes --root\t\t\t    \\n\\\n"
         "  GL: \t\t   \"Rings\" \trings -root -count 3\t    \\n\\\n" +
             entryLine + "\t\t\t    \\n\\\n\n\npointerHysteresis:  10\n"},
        {"a last entry with a separator, as XScreenSaver's own list ends",
         "# XScreenSaver Preferences File\nmode:\t\trandom\nprograms:\t\t\t\t\t\t\t      \\\n"
         "\t\t\t\tmaze -root\t\t\t\t    \\n\\\n- GL: \t\t\t\tpipes -root\t\t\t    \\n\\\n"
         "\t\t\t\txlyap -root\t\t\t    \\n\n\n\npointerHysteresis: 10\n",
         "# XScreenSaver Preferences File\nmode:\t\trandom\nprograms:\t\t\t\t\t\t\t      \\\n"
         "\t\t\t\tmaze -root\t\t\t\t    \\n\\\n- GL: \t\t\t\tpipes -root\t\t\t    \\n\\\n"
         "\t\t\t\txlyap -root\t\t\t    \\n\\\n" +
             entryLine + "\t\t\t    \\n\n\n\npointerHysteresis: 10\n"},
        {"odd spacing, comments and a last entry without a separator",
         "! a comment that names glowmites\n  timeout :  0:05:00\n   programs :   \\\n"
         "  maze  -root   \\n\\\n  -  GL:   pipes -root \\n\\\n# not a comment here: \\\n"
         " xlyap -root\nlock:False",
         "! a comment that names glowmites\n  timeout :  0:05:00\n   programs :   \\\n"
         "  maze  -root   \\n\\\n  -  GL:   pipes -root \\n\\\n# not a comment here: \\\n"
         " xlyap -root \\n\\\n" +
             entryLine + "\nlock:False"},
        {"an empty list, as app-defaults name it", "*programs:\nlock: False\n",
         "*programs:\\\n" + entryLine + "\nlock: False\n"},
        {"already listed, disabled, by its full path and under another name",
         "programs: \\\n  maze -root \\n\\\n- GL: \"Mites\" /usr/bin/glowmites -root \\n\\\n"
         "  xlyap -root \\n\n",
         "programs: \\\n  maze -root \\n\\\n- GL: \"Mites\" /usr/bin/glowmites -root \\n\\\n"
         "  xlyap -root \\n\n"},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TempConfigHome home;
        const std::string file = home.path() + "/.xscreensaver";
        writeFile(file, c.before);
        // Set explicitly because the umask shapes the mode of a file just written. 0644 also
        // differs from the 0600 expected of a new file, so a rewrite that lost the mode would
        // show.
        chmod(file.c_str(), 0644);
        const Outcome first = addToList(home.path());
        EXPECT_EQ(first.status, 0) << first.err;
        EXPECT_EQ(readFile(file), c.after);
        struct stat status = {};
        stat(file.c_str(), &status);
        // The mask drops the file type bits and keeps the permission, set-id and sticky bits.
        // Should stat fail, the zeroed struct gives mode 0 and the check fails.
        EXPECT_EQ(status.st_mode & 07777, 0644u);

        // The second run meets the list the first one left, so it has to recognise its own entry,
        // report success and write nothing different.
        const Outcome second = addToList(home.path());
        EXPECT_EQ(second.status, 0) << second.err;
        EXPECT_NE(second.out.find("already"), std::string::npos) << second.out;
        EXPECT_EQ(readFile(file), c.after);
    }
}

// Run as root with a user's HOME (a sudo that keeps it), the user's list stays theirs: a replaced
// file keeps its owner, group and mode, and a new one is the user's.
TEST(AddToXScreenSaver, AsRootItLeavesTheUsersFileTheirs) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root, to save as root into another user's folder";
    // The mode 0640 of the replaced file is neither this folder's 0700 nor the 0600 of a new file,
    // so the result shows where the mode was taken from.
    const Ownership userFolder{ordinaryUser, ordinaryGroup, 0700};
    const struct {
        const char* name;
        std::optional<Ownership> before;  // none: there is no file yet
        Ownership after;
    } cases[] = {
        {"replaced", Ownership{ordinaryUser, 100, 0640}, Ownership{ordinaryUser, 100, 0640}},
        {"made", std::nullopt, Ownership{ordinaryUser, ordinaryGroup, 0600}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TempConfigHome home;
        const std::string file = home.path() + "/.xscreensaver";
        ASSERT_TRUE(give(home.path(), userFolder));
        // The test runs as root, so the file would be root's until it is given away; that has to
        // happen before the program looks at it.
        if (c.before) {
            writeFile(file, "programs:\n");
            ASSERT_TRUE(give(file, *c.before));
        }
        const Outcome run = addToList(home.path());
        EXPECT_EQ(run.status, 0) << run.err;
        // A search rather than a full comparison, because the case with no file is not given a
        // list to start from and its other lines depend on the installed XScreenSaver.
        EXPECT_NE(readFile(file).find(entryLine), std::string::npos);
        EXPECT_EQ(ownershipOf(file), c.after);
    }
}

TEST(AddToXScreenSaver, StartsFromXScreenSaversOwnListWhenTheUserHasNone) {
    const std::vector<std::string> shipped = shippedListLines();
    // This must stop the test: shipped.back() below is undefined for an empty list.
    ASSERT_GT(shipped.size(), 10u) << "XScreenSaver's app-defaults file holds no programs list";
    const struct {
        const char* name;
        std::optional<std::string> before;  // nothing: no file
    } cases[] = {{"no file", std::nullopt}, {"a file without programs:", "lock:\tTrue\n"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TempConfigHome home;
        const std::string file = home.path() + "/.xscreensaver";
        if (c.before)
            writeFile(file, *c.before);
        const Outcome run = addToList(home.path());
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.out.find("reads the change by itself"), std::string::npos) << run.out;

        // Text already in the file stays in front, followed by an empty line: "lock:\tTrue\n"
        // becomes "lock:\tTrue\n\n" and then the list. A new file begins with the list itself.
        std::string expected = c.before ? *c.before + "\n" : "";
        // The last line is left out here because it is the one shipped line that changes.
        for (std::size_t i = 0; i + 1 < shipped.size(); ++i)
            expected += shipped[i] + "\n";
        // The old last line gains a backslash that carries the value on to the new entry, which
        // then closes the list with a separator and no backslash.
        expected += shipped.back() + "\\\n" + entryLine + "\t\t\t    \\n\n";
        EXPECT_EQ(readFile(file), expected);
        // The mode is checked just for a file the program made; the other one got its mode from
        // writeFile and the umask.
        if (!c.before) {
            struct stat status = {};
            stat(file.c_str(), &status);
            EXPECT_EQ(status.st_mode & 07777, 0600u);
        }
        const std::string added = readFile(file);
        EXPECT_EQ(addToList(home.path()).status, 0);
        EXPECT_EQ(readFile(file), added);
    }
}

// The entry runs the stored settings, so that XScreenSaver's panel shows what the dialog stored;
// and a missing panel is told.
TEST(AddToXScreenSaver, TheEntryRunsTheStoredSettings) {
    const TempConfigHome home;
    // The values are hexadecimal: 5a is 90, 0f is 15 and 1e is 30. The expected entry has
    // -frame-rate 30, -baits and -tail-opaq 90, in an order other than the stored one, and no
    // option for the fsize of 15.
    home.writeRegistry(
        "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Glowmites\\2.0]\r\n"
        "\"tail_opaq\"=dword:0000005a\r\n\"draw_bait\"=dword:00000001\r\n"
        "\"fsize\"=dword:0000000f\r\n\"fps\"=dword:0000001e\r\n");
    const std::string file = home.path() + "/.xscreensaver";
    writeFile(file, "programs:\n");
    const Outcome run = addToList(home.path());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(readFile(file),
              "programs:\\\n" + entryLine + " -frame-rate 30 -baits -tail-opaq 90\n");
    // The program sees the machine's real /usr/share, so the warning is expected exactly when the
    // panel's file is absent there.
    const bool panelInstalled =
        std::filesystem::exists("/usr/share/xscreensaver/config/glowmites.xml");
    EXPECT_EQ(run.err.find("shows no settings for Glowmites; install with --prefix /usr") !=
                  std::string::npos,
              !panelInstalled)
        << run.err;
}

TEST(AddToXScreenSaver, LeavesWhatItCannotUseAsItIsAndSaysWhy) {
    // The reason is a piece of text the error must contain. The binary case passes a length
    // because a string built from the bare literal would end at the NUL, after "programs: maze".
    const struct {
        const char* name;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"a list that runs off the end of the file", "lock: False\nprograms: \\\n maze -root \\n\\",
         "end of the file"},
        {"two lists", "programs: maze -root\nlock: False\nprograms: xlyap -root\n", "twice"},
        {"a binary file", std::string("programs: maze\0 -root\n", 23), "NUL"},
        {"Windows line ends", "programs: \\\r\n maze -root \\n\r\n", "CR LF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TempConfigHome home;
        const std::string file = home.path() + "/.xscreensaver";
        writeFile(file, c.bytes);
        const Outcome run = addToList(home.path());
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
        // The first line end must be the last character, which makes the message a single line.
        // With empty output both sides would be the largest size_t and agree, so it is the check
        // for the reason that demands a message.
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
        EXPECT_EQ(readFile(file), c.bytes);
        // The iterator also counts hidden files but not "." and "..", so the one entry is
        // .xscreensaver itself.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(home.path()), {}), 1)
            << "a temporary file was left behind";
    }

    // A read-only file, which it must not replace although it could.
    {
        const TempConfigHome home;
        const std::string file = home.path() + "/.xscreensaver";
        const std::string bytes = "programs: \\\n  maze -root \\n\n";
        writeFile(file, bytes);
        // The mode is set after writing, since an ordinary user could not open a 0444 file to
        // write it. Renaming another file over it needs write permission on the folder alone, so
        // the mode by itself would not prevent a replacement.
        chmod(file.c_str(), 0444);
        const Outcome run = addToList(home.path());
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "glowmites: not changing " + file + ": it is read-only\n");
        EXPECT_EQ(readFile(file), bytes);
        struct stat status = {};
        stat(file.c_str(), &status);
        EXPECT_EQ(status.st_mode & 07777, 0444u);
    }

    // A folder where the file should be, and no usable HOME.
    const TempConfigHome home;
    std::filesystem::create_directory(home.path() + "/.xscreensaver");
    EXPECT_EQ(addToList(home.path()).status, 1);
    EXPECT_TRUE(std::filesystem::is_directory(home.path() + "/.xscreensaver"));
    // Neither value names a fixed folder: one is empty, and the other would depend on the folder
    // the program is started in.
    for (const char* badHome : {"", "relative/home"}) {
        const Outcome run = addToList(badHome);
        EXPECT_EQ(run.status, 1) << badHome;
        EXPECT_NE(run.err.find("HOME"), std::string::npos) << run.err;
    }
}

}  // namespace
