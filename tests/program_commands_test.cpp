// The program's own commands and its answer to a command line it cannot take, through the
// built executable: what it prints where, and its exit status.

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/linux/command_line/setting_options.h"
#include "support/child_process.h"

namespace {

using namespace std::chrono_literals;

struct Answer {
    std::optional<int> status;
    std::string out, err;
};

Answer runProgram(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {GLOWMITES_PROGRAM};
    argv.insert(argv.end(), args.begin(), args.end());
    ChildProcess program(argv, {{"DISPLAY", ""}});
    Answer answer;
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
        EXPECT_EQ(answer.err.find('\n'), answer.err.size() - 1) << "one line: " << answer.err;
    }
}

// The manual page names every setting option, as roff writes a dash.
TEST(ProgramCommands, ManualPageNamesEveryOption) {
    std::ifstream in(MANUAL_PAGE);
    std::ostringstream page;
    page << in.rdbuf();
    ASSERT_FALSE(page.str().empty()) << MANUAL_PAGE;
    auto roff = [](const std::string& name) {
        std::string text = "\\-";
        for (const char c : name)
            text += c == '-' ? std::string("\\-") : std::string(1, c);
        return text;
    };
    for (const SettingOption& option : settingOptions()) {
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
