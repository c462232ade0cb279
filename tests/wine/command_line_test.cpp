// The screen-saver library's command line, parsed in-process.

#include "platform/win32/command_line.h"

#include <gtest/gtest.h>

namespace {

// Feeds argument strings to parseSaverCommandLine and checks the run, the window handle and the
// error text that come back. Each row of the table becomes one test of the parameterized suite,
// which compares run and window exactly and ties the error text to the Invalid run. The table only
// tells whether there is an error, so a separate test pins the wording of three of them.
struct Case {
    const char* arguments;
    SaverRun run;
    std::uintptr_t window;
};

// gtest calls this to show the parameter; the quotes make the empty and the all-blank arguments
// visible.
void PrintTo(const Case& c, std::ostream* out) {
    *out << '"' << c.arguments << '"';
}

class CommandLineTest : public testing::TestWithParam<Case> {};

TEST_P(CommandLineTest, Parses) {
    const SaverCommandLine parsed = parseSaverCommandLine(GetParam().arguments);
    EXPECT_EQ(parsed.run, GetParam().run) << parsed.error;
    EXPECT_EQ(parsed.window, GetParam().window);
    // Both sides are true for "/s" (no error, a valid run) and both false for "/x", so a text
    // without Invalid fails as much as Invalid without a text.
    EXPECT_EQ(parsed.error.empty(), parsed.run != SaverRun::Invalid);
}

// 18446744073709551615 is 2^64 - 1, the largest handle a 64-bit uintptr_t holds; one more must be
// refused and not wrap to 0.
INSTANTIATE_TEST_SUITE_P(
    Forms, CommandLineTest,
    testing::Values(Case{"", SaverRun::Settings, 0}, Case{"   ", SaverRun::Settings, 0},
                    Case{"/s", SaverRun::FullScreen, 0}, Case{"/S", SaverRun::FullScreen, 0},
                    Case{"-s", SaverRun::FullScreen, 0}, Case{" /s ", SaverRun::FullScreen, 0},
                    Case{"/p 1234", SaverRun::Preview, 1234},
                    Case{"/P:1234", SaverRun::Preview, 1234},
                    Case{"-p\t 99", SaverRun::Preview, 99},
                    Case{"/p 18446744073709551615", SaverRun::Preview, UINTPTR_MAX},
                    Case{"/c", SaverRun::Settings, 0}, Case{"/C:5678", SaverRun::Settings, 5678},
                    Case{"-c 5678", SaverRun::Settings, 5678}, Case{"/c:", SaverRun::Settings, 0},
                    Case{"/a", SaverRun::ChangePassword, 0},
                    Case{"-A", SaverRun::ChangePassword, 0},
                    // Errors.
                    Case{"s", SaverRun::Invalid, 0}, Case{"/", SaverRun::Invalid, 0},
                    Case{"/x", SaverRun::Invalid, 0}, Case{"/sx", SaverRun::Invalid, 0},
                    Case{"/s 12", SaverRun::Invalid, 0}, Case{"/p", SaverRun::Invalid, 0},
                    Case{"/p:", SaverRun::Invalid, 0}, Case{"/p 0", SaverRun::Invalid, 0},
                    Case{"/p 12ab", SaverRun::Invalid, 0}, Case{"/p -12", SaverRun::Invalid, 0},
                    Case{"/p 0x1f", SaverRun::Invalid, 0},
                    Case{"/p 18446744073709551616", SaverRun::Invalid, 0},
                    Case{"/c:abc", SaverRun::Invalid, 0}, Case{"/a now", SaverRun::Invalid, 0}));

TEST(CommandLineErrorTest, SaysWhatIsWrong) {
    EXPECT_EQ(parseSaverCommandLine("/x").error, "unknown option \"/x\"");
    EXPECT_EQ(parseSaverCommandLine("save").error, "unknown argument \"save\"");
    EXPECT_EQ(parseSaverCommandLine("/p").error,
              "/p needs the decimal handle of the preview window");
}

}  // namespace
