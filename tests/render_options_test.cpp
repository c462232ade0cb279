/*
 * Feeds argument lists to the command line parser, which answers with either filled-in options or
 * an error message. Accepted lines are compared field by field, including the frame count worked
 * out from them, and refused lines by their full message. The last test covers the step after
 * parsing, where a frame's number is put into the output name.
 */
#include "tools/render_options.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

namespace {

// Each test asks which alternative the result holds before it uses std::get, because std::get
// throws on the wrong one.
std::variant<RenderOptions, OptionError> parse(const std::vector<std::string_view>& args) {
    return parseRenderOptions(args);
}

TEST(RenderOptions, AcceptedCommandLines) {
    // An empty seed means that none was given, which is not the same as seed 0. An every of 0
    // means one picture and no sequence, and frames is what frameCount() has to work out.
    struct Case {
        std::vector<std::string_view> args;
        int width, height;
        std::optional<unsigned> seed;
        double fps, seconds;
        int frames;
        std::string out;
        int every;
        bool reportFrameTimes = false;
    };
    // Frames are seconds times fps, rounded to the nearest whole number: 2.5 at 30 gives 75, 1.1
    // at 7 is 7.7 and gives 8, and 0.02 at 20 is 0.4 and gives 0. Without options the run is 10
    // seconds at 20, so 200 frames. 16384x4096 is exactly the 67108864 pixels allowed.
    const Case cases[] = {
        {{"--out", "a.png"}, 640, 360, {}, 20, 10, 200, "a.png", 0},
        {{"--size", "1920x1080", "--seed", "42", "--fps", "30", "--seconds", "2.5", "--out",
          "f.png"},
         1920,
         1080,
         42u,
         30,
         2.5,
         75,
         "f.png",
         0},
        {{"--fps", "7", "--seconds", "1.1", "--out", "x"}, 640, 360, {}, 7, 1.1, 8, "x", 0},
        {{"--seconds", "0", "--out", "still.png"}, 640, 360, {}, 20, 0, 0, "still.png", 0},
        {{"--seconds", "0.02", "--out", "a.png"}, 640, 360, {}, 20, 0.02, 0, "a.png", 0},
        {{"--seed", "0", "--size", "1x1", "--out", "a.png"}, 1, 1, 0u, 20, 10, 200, "a.png", 0},
        {{"--seed", "4294967295", "--out", "a.png"},
         640,
         360,
         4294967295u,
         20,
         10,
         200,
         "a.png",
         0},
        {{"--size", "16384x4096", "--out", "a.png"}, 16384, 4096, {}, 20, 10, 200, "a.png", 0},
        {{"--fps", "2.5e1", "--out", "a.png"}, 640, 360, {}, 25, 10, 250, "a.png", 0},
        {{"--every", "5", "--seconds", "1", "--out", "seq/f%d.png"},
         640,
         360,
         {},
         20,
         1,
         20,
         "seq/f%d.png",
         5},
        {{"--every", "20", "--seconds", "1", "--out", "%d"}, 640, 360, {}, 20, 1, 20, "%d", 20},
        // Without --every the name is used as it is, percent signs included.
        {{"--out", "100%.png"}, 640, 360, {}, 20, 10, 200, "100%.png", 0},
        // The last value given wins.
        {{"--out", "a.png", "--size", "10x10", "--size", "20x30", "--out", "b.png"},
         20,
         30,
         {},
         20,
         10,
         200,
         "b.png",
         0},
        // A value may look like an option.
        {{"--out", "--every"}, 640, 360, {}, 20, 10, 200, "--every", 0},
        {{"--report-frame-times", "--out", "a.png"}, 640, 360, {}, 20, 10, 200, "a.png", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const auto result = parse(c.args);
        // The message after << is evaluated when the assertion fails, and at that point the
        // variant does hold an OptionError.
        ASSERT_TRUE(std::holds_alternative<RenderOptions>(result))
            << std::get<OptionError>(result).message;
        const auto& o = std::get<RenderOptions>(result);
        EXPECT_EQ(o.width, c.width);
        EXPECT_EQ(o.height, c.height);
        EXPECT_EQ(o.seed, c.seed);
        EXPECT_EQ(o.fps, c.fps);
        EXPECT_EQ(o.seconds, c.seconds);
        EXPECT_EQ(o.frameCount(), c.frames);
        EXPECT_EQ(o.out, c.out);
        EXPECT_EQ(o.every, c.every);
        EXPECT_EQ(o.reportFrameTimes, c.reportFrameTimes);
        EXPECT_FALSE(o.help);
    }
}

// Parsing stops at the help option, so the unknown "--x" behind it is not reported and --out is
// not required. The usage text has to name each option in the list below.
TEST(RenderOptions, HelpWinsOverEverythingAfterIt) {
    // The first list spells out its type because the type of the whole braced list is deduced from
    // it; the lists after it are converted to that type.
    for (const std::vector<std::string_view>& args :
         {std::vector<std::string_view>{"--help"}, {"-h"}, {"--out", "a.png", "--help", "--x"}}) {
        const auto result = parse(args);
        ASSERT_TRUE(std::holds_alternative<RenderOptions>(result));
        EXPECT_TRUE(std::get<RenderOptions>(result).help);
    }
    for (const char* option :
         {"--size", "--seed", "--fps", "--seconds", "--out", "--every", "--report-frame-times"})
        EXPECT_NE(renderUsage().find(option), std::string::npos) << option;
}

// Parsing stops at the first bad argument, while the need for --out is checked once all arguments
// have been read. That is why many cases leave --out away and still expect the message about the
// bad value.
TEST(RenderOptions, RefusedCommandLines) {
    struct Case {
        std::vector<std::string_view> args;
        std::string message;
    };
    // Some cases sit just past a limit: 16384x4097 is 67125248 pixels, and 4294967296 is one more
    // than a 32-bit unsigned number holds. Others separate two messages: -640x360 has the right
    // form and fails on its range, but 99999999999x1 does not fit an int and fails on its form.
    // 1e9 seconds at 1000 frames each would be 1e12 frames, and --every 300 is past the end of a
    // 200-frame run.
    const Case cases[] = {
        {{}, "--out FILE.png is required"},
        {{"--bogus", "--out", "a.png"}, "unknown option '--bogus'"},
        {{"-x"}, "unknown option '-x'"},
        {{"--size=640x360", "--out", "a.png"}, "unknown option '--size=640x360'"},
        {{"--report-frame-times=1", "--out", "a.png"}, "unknown option '--report-frame-times=1'"},
        {{"--report-frame-times"}, "--out FILE.png is required"},
        {{"a.png"}, "unexpected argument 'a.png'"},
        {{"--out"}, "--out needs a value"},
        {{"--out", "a.png", "--size"}, "--size needs a value"},
        {{"--out", ""}, "--out needs a file name"},

        {{"--size", "640"}, "--size needs WIDTHxHEIGHT in pixels, for example 640x360, not '640'"},
        {{"--size", "640x"},
         "--size needs WIDTHxHEIGHT in pixels, for example 640x360, not '640x'"},
        {{"--size", "x360"},
         "--size needs WIDTHxHEIGHT in pixels, for example 640x360, not 'x360'"},
        {{"--size", "640X360"},
         "--size needs WIDTHxHEIGHT in pixels, for example 640x360, not '640X360'"},
        {{"--size", " 640x360"},
         "--size needs WIDTHxHEIGHT in pixels, for example 640x360, not ' 640x360'"},
        {{"--size", "640x360x2"},
         "--size needs WIDTHxHEIGHT in pixels, for example 640x360, not '640x360x2'"},
        {{"--size", "64.5x36"},
         "--size needs WIDTHxHEIGHT in pixels, for example 640x360, not '64.5x36'"},
        {{"--size", "99999999999x1"},
         "--size needs WIDTHxHEIGHT in pixels, for example 640x360, not '99999999999x1'"},
        {{"--size", "0x360"}, "--size must be at least 1x1, not '0x360'"},
        {{"--size", "640x0"}, "--size must be at least 1x1, not '640x0'"},
        {{"--size", "-640x360"}, "--size must be at least 1x1, not '-640x360'"},
        {{"--size", "16385x1"},
         "--size '16385x1' is too large: at most 16384 pixels a side and 67108864 pixels in all"},
        {{"--size", "16384x4097"},
         "--size '16384x4097' is too large: at most 16384 pixels a side and 67108864 pixels in "
         "all"},

        {{"--seed", "-1"}, "--seed needs a whole number from 0 to 4294967295, not '-1'"},
        {{"--seed", "4294967296"},
         "--seed needs a whole number from 0 to 4294967295, not '4294967296'"},
        {{"--seed", "12abc"}, "--seed needs a whole number from 0 to 4294967295, not '12abc'"},
        {{"--seed", ""}, "--seed needs a whole number from 0 to 4294967295, not ''"},

        {{"--fps", "0"}, "--fps needs a number of frames per second above 0, not '0'"},
        {{"--fps", "-5"}, "--fps needs a number of frames per second above 0, not '-5'"},
        {{"--fps", "nan"}, "--fps needs a number of frames per second above 0, not 'nan'"},
        {{"--fps", "inf"}, "--fps needs a number of frames per second above 0, not 'inf'"},
        {{"--fps", "20fps"}, "--fps needs a number of frames per second above 0, not '20fps'"},
        {{"--fps", "+20"}, "--fps needs a number of frames per second above 0, not '+20'"},
        // What the user typed is shown on one line, safe for a terminal.
        {{"--fps", "1\n2"}, "--fps needs a number of frames per second above 0, not '1\\n2'"},
        {{"--\x1b[2J"}, "unknown option '--\\e[2J'"},

        {{"--seconds", "-1"}, "--seconds needs a number of seconds, 0 or more, not '-1'"},
        {{"--seconds", "1e400"}, "--seconds needs a number of seconds, 0 or more, not '1e400'"},
        {{"--seconds", "ten"}, "--seconds needs a number of seconds, 0 or more, not 'ten'"},
        {{"--seconds", "1e9", "--fps", "1000", "--out", "a.png"},
         "--seconds times --fps makes more than 2147483647 frames"},

        {{"--every", "0"}, "--every needs a whole number of frames above 0, not '0'"},
        {{"--every", "-3"}, "--every needs a whole number of frames above 0, not '-3'"},
        {{"--every", "1.5"}, "--every needs a whole number of frames above 0, not '1.5'"},
        {{"--every", "300", "--out", "f%d.png"},
         "--every 300 writes no frame: the run has 200 frames"},
        {{"--every", "1", "--seconds", "0", "--out", "f%d.png"},
         "--every 1 writes no frame: the run has 0 frames"},

        // A sequence's name is never a format: one %d, nothing else with a %.
        {{"--every", "2", "--out", "f.png"},
         "with --every, --out needs exactly one %d for the frame number and no other %, not "
         "'f.png'"},
        {{"--every", "2", "--out", "f%d%d.png"},
         "with --every, --out needs exactly one %d for the frame number and no other %, not "
         "'f%d%d.png'"},
        {{"--every", "2", "--out", "f%s%d.png"},
         "with --every, --out needs exactly one %d for the frame number and no other %, not "
         "'f%s%d.png'"},
        {{"--every", "2", "--out", "f%d%n.png"},
         "with --every, --out needs exactly one %d for the frame number and no other %, not "
         "'f%d%n.png'"},
        {{"--every", "2", "--out", "f%%%d.png"},
         "with --every, --out needs exactly one %d for the frame number and no other %, not "
         "'f%%%d.png'"},
        {{"--every", "2", "--out", "f%04d.png"},
         "with --every, --out needs exactly one %d for the frame number and no other %, not "
         "'f%04d.png'"},
        {{"--every", "2", "--out", "f%"},
         "with --every, --out needs exactly one %d for the frame number and no other %, not "
         "'f%'"},
        {{"--out", "f%d.png"}, "--out 'f%d.png' has a %d: add --every K for a sequence"},
    };
    for (const Case& c : cases) {
        // Several cases expect nearly the same message, so the arguments are added to a failure to
        // tell them apart.
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const auto result = parse(c.args);
        ASSERT_TRUE(std::holds_alternative<OptionError>(result));
        EXPECT_EQ(std::get<OptionError>(result).message, c.message);
    }
}

// The number replaces %d without padding or a sign, and the rest of the name stays as it is. The
// last line uses the highest frame number that the parser lets a run reach.
TEST(RenderOptions, FrameFileNameReplacesTheFrameNumber) {
    EXPECT_EQ(frameFileName("seq/f%d.png", 12), "seq/f12.png");
    EXPECT_EQ(frameFileName("%d", 7), "7");
    EXPECT_EQ(frameFileName("a%d-b.png", 2147483647), "a2147483647-b.png");
}

}  // namespace
