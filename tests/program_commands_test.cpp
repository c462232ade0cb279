// The program's own commands and its answer to a command line it cannot take, through the
// built executable: what it prints where, and its exit status.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/linux/command_line/setting_options.h"
#include "support/child_process.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Runs the built executable once per case and checks its exit status, standard output and standard
// error. The first three tests go through runProgram, which fills an Answer for the assertions to
// read. Together they pin the status convention: 0 for help and version, 2 for a refused command
// line, 1 when the arguments are accepted but the display cannot be used. The last test starts no
// process: it compares the option table from settingOptions(), which the help test also walks,
// with the text of the manual page.
struct Answer {
    std::optional<int> status;
    std::string out, err;
};

// DISPLAY is emptied by default, so a run does not depend on the desktop the tests are started
// from. A case's own entries are appended after it, so cases that set DISPLAY count on the later
// entry taking effect.
Answer runProgram(const std::vector<std::string>& args,
                  const ChildProcess::Environment& environment = {}) {
    std::vector<std::string> argv = {GLOWMITES_PROGRAM};
    argv.insert(argv.end(), args.begin(), args.end());
    ChildProcess::Environment withoutDisplay = {{"DISPLAY", ""}};
    withoutDisplay.insert(withoutDisplay.end(), environment.begin(), environment.end());
    ChildProcess program(argv, withoutDisplay);
    Answer answer;
    // An empty optional equals no int, so a run that yields no exit status fails the caller's
    // status comparison. The output is read after this wait, so that text printed just before the
    // exit is included.
    answer.status = program.waitForExit(10s);
    answer.out = program.output();
    answer.err = program.errorOutput();
    return answer;
}

TEST(ProgramCommands, HelpListsEveryOptionAndVersionNamesTheRelease) {
    for (const char* help : {"--help", "-h", "-help"}) {
        const Answer answer = runProgram({help});
        EXPECT_EQ(answer.status, 0) << help;
        EXPECT_EQ(answer.err, "");
        EXPECT_TRUE(answer.out.starts_with("usage: glowmites")) << answer.out;
        // The trailing space ends the name: "-window-id " alone does not satisfy the search for
        // "-window ".
        for (const std::string option :
             {"-root", "-window-id", "-window", "--add-to-xscreensaver", "-baits", "-no-baits"})
            EXPECT_NE(answer.out.find(option + " "), std::string::npos) << option;
        for (const SettingOption& option : settingOptions())
            EXPECT_NE(answer.out.find("-" + option.name + " "), std::string::npos) << option.name;
    }
    const Answer version = runProgram({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "glowmites " PROJECT_VERSION "\n");
    EXPECT_EQ(version.err, "");
}

TEST(ProgramCommands, RefusesABadValueInOneLineNamingTheOption) {
    const struct {
        std::vector<std::string> args;
        // Text the message must contain. It is mostly the option, but the -fps case looks for the
        // stray value in its quotes.
        const char* named;
    } cases[] = {
        {{"-root", "-tail-opaq", "lots"}, "-tail-opaq"},
        {{"-maxmites", "99999999999"}, "-maxmites"},
        {{"-window", "--bmode3"}, "--bmode3"},
        {{"-root", "-window-id", "0"}, "-window-id"},
        {{"-fps", "30"}, "\"30\""},
        {{"-colour", "red"}, "-colour"},
    };
    for (const auto& c : cases) {
        const Answer answer = runProgram(c.args);
        EXPECT_EQ(answer.status, 2) << c.named;
        EXPECT_EQ(answer.out, "");
        EXPECT_TRUE(answer.err.starts_with("glowmites: ")) << answer.err;
        EXPECT_NE(answer.err.find(c.named), std::string::npos) << answer.err;
        // The first newline must also be the last character. Empty text would pass as well, since
        // npos equals size() - 1 when size() is 0; the prefix check above excludes that.
        EXPECT_EQ(answer.err.find('\n'), answer.err.size() - 1) << "one line: " << answer.err;
    }
}

// Names the program takes from its environment, and the paths made of them, reach a terminal
// as the command line's arguments do: escaped, cut, and one line for each thing to say.
TEST(ProgramCommands, NamesFromTheEnvironmentAreShownEscapedAndCut) {
    const std::string folder = fs::temp_directory_path() / "glowmites-names-XXXXXX";
    // mkdtemp replaces the six X's in place, so it needs a writable copy, and the paths below can
    // be built only after it succeeds.
    std::string made = folder;
    ASSERT_NE(mkdtemp(made.data()), nullptr);
    const std::string runtime = made + "/runtime";
    const std::string home = made + "/\x1b[31mhome";
    fs::create_directories(runtime);
    // Sets mode 0700 whatever the umask left, as XDG_RUNTIME_DIR is required to have. The folder
    // holds no socket, so connecting to a compositor there fails.
    fs::permissions(runtime, fs::perms::owner_all);
    fs::create_directories(home + "/.xscreensaver");  // a folder, which cannot be read as a file
    const std::string escape = "\x1b[2J\x1b[31mRED";
    const std::string long10k(10 * 1024, 'x');
    // 10 * 1024 is 10240 bytes; 200 are shown, which leaves 10040 to report.
    const std::string cutLong = std::string(200, 'x') + "... (10040 more bytes)";
    const struct {
        const char* name;
        std::vector<std::string> args;
        ChildProcess::Environment environment;
        std::vector<std::string> lines;  // a part of each line, in order
    } cases[] = {
        {"WAYLAND_DISPLAY with escapes",
         {"-wayland"},
         {{"WAYLAND_DISPLAY", escape}, {"XDG_RUNTIME_DIR", runtime}},
         {"cannot connect to the Wayland compositor \"\\e[2J\\e[31mRED\""}},
        {"a 10 KB WAYLAND_DISPLAY",
         {"-wayland"},
         {{"WAYLAND_DISPLAY", long10k}, {"XDG_RUNTIME_DIR", runtime}},
         {"cannot connect to the Wayland compositor \"" + cutLong + "\""}},
        {"no XDG_RUNTIME_DIR",
         {"-wayland"},
         {{"XDG_RUNTIME_DIR", ""}},
         {"cannot connect to the Wayland compositor \"wayland-0\": XDG_RUNTIME_DIR"}},
        {"DISPLAY with escapes", {"-root"}, {{"DISPLAY", escape + ":0"}}, {"\\e[2J\\e[31mRED:0"}},
        {"a 10 KB DISPLAY", {"-root"}, {{"DISPLAY", long10k}}, {cutLong}},
        {"HOME with escapes",
         {"-window"},
         {{"HOME", home}, {"XDG_CONFIG_HOME", made + "/config"}, {"WAYLAND_DISPLAY", ""}},
         {"ignoring XScreenSaver's list in " + made + "/\\e[31mhome/.xscreensaver",
          "DISPLAY is not set"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Answer answer = runProgram(c.args, c.environment);
        EXPECT_EQ(answer.status, 1);
        std::istringstream err(answer.err);
        std::vector<std::string> lines;
        // A raw newline let through from a name would split a message here and make the count
        // below wrong.
        for (std::string line; std::getline(err, line);)
            lines.push_back(line);
        EXPECT_EQ(lines.size(), c.lines.size()) << answer.err;
        // The count check above does not stop the test, so the shorter length keeps both indexes
        // in range.
        for (std::size_t i = 0; i < std::min(lines.size(), c.lines.size()); ++i) {
            EXPECT_TRUE(lines[i].starts_with("glowmites: ")) << lines[i];
            EXPECT_NE(lines[i].find(c.lines[i]), std::string::npos) << lines[i];
            // A cut name takes 222 characters, 200 plus the 22 of its note, so 700 leaves room for
            // the wording yet catches an uncut 10240-byte name.
            EXPECT_LT(lines[i].size(), 700u);
            // Taking bytes as unsigned matters: as signed char, UTF-8 bytes from 0x80 up would be
            // negative and count as control characters.
            EXPECT_TRUE(std::none_of(lines[i].begin(), lines[i].end(), [](unsigned char b) {
                return b < 0x20 || b == 0x7f;
            })) << lines[i];
        }
    }
    // Reached even when checks in the loop fail, because they are all EXPECTs; an ASSERT there
    // would return early and leave the folder behind.
    fs::remove_all(made);
}

// The manual page names every setting option, as roff writes a dash.
TEST(ProgramCommands, ManualPageNamesEveryOption) {
    std::ifstream in(MANUAL_PAGE);
    std::ostringstream page;
    page << in.rdbuf();
    // A page that cannot be opened also ends up as empty text, so this stops the test before every
    // option is reported missing.
    ASSERT_FALSE(page.str().empty()) << MANUAL_PAGE;
    // Turns "tail-opaq" into "\-tail\-opaq". A long option written with two dashes is found too,
    // since the search matches from its second dash.
    auto roff = [](const std::string& name) {
        std::string text = "\\-";
        for (const char c : name)
            text += c == '-' ? std::string("\\-") : std::string(1, c);
        return text;
    };
    for (const SettingOption& option : settingOptions()) {
        // The numbered bmode and smode options need not each appear in the page; the list below
        // requires just 0 and 7 of both.
        const bool named = page.str().find(roff(option.name)) != std::string::npos ||
                           (option.name.starts_with("bmode") || option.name.starts_with("smode"));
        EXPECT_TRUE(named) << option.name;
    }
    for (const char* option :
         {"bmode0", "bmode7", "smode0", "smode7", "add-to-xscreensaver", "help", "version",
          "display", "visual", "install", "fps", "wayland", "layer", "idle", "timeout"})
        EXPECT_NE(page.str().find(roff(option)), std::string::npos) << option;
}

}  // namespace
