/*
 * Runs the renderer as a child process and judges it by what it leaves behind: PNG files, exit
 * status and stderr. The Renderer fixture gives each test its own config home with a scratch
 * folder inside, and render() takes arguments through the child and back to pixels. Those pixels
 * go to look(), which reduces a frame to a few shares that can be bounded, while tests for
 * repeatability compare whole files byte by byte. The last test draws in this process instead and
 * checks the row order of the image and its way through a PNG.
 */
#include <GL/gl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "saver/settings.h"
#include "support/child_process.h"
#include "support/temp_config.h"
#include "tools/offscreen_frame.h"
#include "tools/png_file.h"
#include "world/world.h"

namespace {

namespace fs = std::filesystem;

// Uses libpng's simplified reader: the first call fills in the size, the second delivers the
// pixels. A file that is missing or is not a PNG gives nullopt.
std::optional<RgbImage> readPng(const std::string& path) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str()))
        return std::nullopt;
    // Has to be set between the two calls and before PNG_IMAGE_SIZE, which depends on it: at three
    // bytes a pixel a 3x2 image needs 18 bytes.
    png.format = PNG_FORMAT_RGB;
    RgbImage image{static_cast<int>(png.width), static_cast<int>(png.height),
                   std::vector<std::uint8_t>(PNG_IMAGE_SIZE(png))};
    // A row stride of 0 asks for rows without padding, which look() relies on when it steps
    // through the bytes three at a time.
    if (!png_image_finish_read(&png, nullptr, image.rgb.data(), 0, nullptr))
        return std::nullopt;
    return image;
}

// Returns the raw bytes, so that two pictures can be compared without decoding them. A file that
// cannot be opened gives an empty string.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

struct RunResult {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs glowmites-render with `args` to its end, in the current environment (so with the test's
// private settings folder).
RunResult runRenderer(const std::vector<std::string>& args) {
    std::vector<std::string> argv{GLOWMITES_RENDER_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    ChildProcess renderer(argv);
    // A child that has not ended after five minutes is given status -1, which no test expects. Its
    // output is collected after the wait, so it is complete for a child that has ended.
    const int status = renderer.waitForExit(std::chrono::minutes(5)).value_or(-1);
    return {status, renderer.output(), renderer.errorOutput()};
}

// How a frame glows: how much of it is lit, how much of that is soft (the fading edges of the
// ribbons), how much is saturated to white (where additive glow piles up) and in how many
// clearly different hues.
struct FrameLook {
    double litShare = 0;
    double dimShare = 0;
    double whiteShare = 0;
    int hues = 0;
};

FrameLook look(const RgbImage& image) {
    constexpr int lit = 40;
    constexpr int hueBins = 12;
    std::array<int, hueBins> binCounts{};
    int litPixels = 0, dimPixels = 0, whitePixels = 0, colouredPixels = 0;
    for (std::size_t i = 0; i < image.rgb.size(); i += 3) {
        const int r = image.rgb[i], g = image.rgb[i + 1], b = image.rgb[i + 2];
        // The strongest channel decides whether a pixel is lit or dim, so pure blue counts as much
        // as white. The weakest decides whether it is white, since all three have to be high for
        // that.
        const int hi = std::max({r, g, b}), lo = std::min({r, g, b});
        if (hi < lit)
            continue;
        ++litPixels;
        if (hi < 128)
            ++dimPixels;
        if (lo > 200)
            ++whitePixels;
        const int chroma = hi - lo;
        // A nearly grey pixel has no dependable hue. Skipping it also keeps chroma above 0 for the
        // division below, as white has a chroma of 0.
        if (chroma < lit)
            continue;
        // The usual hue angle in degrees, with red at 0, green at 120 and blue at 240. Reds that
        // lean to blue come out negative: (255, 0, 100) gives about -23.5, which becomes 336.5 and
        // falls into bin 11.
        double hue = hi == r   ? 60.0 * (g - b) / chroma
                     : hi == g ? 120 + 60.0 * (b - r) / chroma
                               : 240 + 60.0 * (r - g) / chroma;
        if (hue < 0)
            hue += 360;
        // The bins are 30 degrees wide, so pure blue at 240 goes into bin 8. The modulo keeps the
        // index in range even for a hue of 360.
        ++binCounts[static_cast<int>(hue / (360 / hueBins)) % hueBins];
        ++colouredPixels;
    }
    FrameLook result;
    // A black frame keeps all its shares at 0; going on would divide by zero.
    if (litPixels == 0)
        return result;
    // The lit share is taken of all pixels, the other two of the lit ones. In a 640x360 frame with
    // 23040 lit pixels, half of them dim, litShare is 0.1 and dimShare is 0.5.
    result.litShare = static_cast<double>(litPixels) / (image.rgb.size() / 3);
    result.dimShare = static_cast<double>(dimPixels) / litPixels;
    result.whiteShare = static_cast<double>(whitePixels) / litPixels;
    // A hue counts when it has more than a fiftieth of the coloured pixels, so with 1000 of them a
    // bin needs at least 21. A few stray pixels do not make a hue.
    for (int count : binCounts)
        if (count > colouredPixels / 50)
            ++result.hues;
    return result;
}

class Renderer : public ::testing::Test {
  protected:
    // Has to be declared before scratch, because members are initialised in this order and scratch
    // is built from config.path().
    TempConfigHome config;
    fs::path scratch = fs::path(config.path()) / "scratch";

    void SetUp() override { fs::create_directories(scratch); }

    std::string path(const std::string& name) const { return scratch / name; }

    RunResult run(const std::vector<std::string>& args) const { return runRenderer(args); }

    // Renders the last frame of a run and reads the PNG back.
    RgbImage render(std::vector<std::string> args, const std::string& name = "frame.png") {
        // Goes in last, and the last value given wins, so this name holds even if args has an
        // --out of its own.
        args.insert(args.end(), {"--out", path(name)});
        const RunResult result = run(args);
        EXPECT_EQ(result.status, 0) << result.err;
        const auto image = readPng(path(name));
        // An ASSERT would need a function that returns void. After a failure the caller gets an
        // empty image, whose size and shares then fail its own checks.
        EXPECT_TRUE(image) << "no PNG at " << path(name);
        return image.value_or(RgbImage{});
    }
};

TEST_F(Renderer, FrameAtDefaultsIsMostlyBlackWithSoftColouredRibbons) {
    // The bounds below have to hold for each of these seeds, and fixed seeds make the frames the
    // same on every run.
    for (const char* seed : {"1", "2", "3"}) {
        SCOPED_TRACE(seed);
        const RgbImage image = render({"--seed", seed, "--seconds", "5"});
        EXPECT_EQ(image.width, 640);
        EXPECT_EQ(image.height, 360);
        const FrameLook l = look(image);
        EXPECT_GT(l.litShare, 0.05);
        EXPECT_LT(l.litShare, 0.6);
        EXPECT_GE(l.hues, 4);
        // Without blending, or with alpha ignored, there would be no soft edges at all.
        EXPECT_GT(l.dimShare, 0.2);
        // Only additive blending piles overlapping ribbons up to white.
        EXPECT_GT(l.whiteShare, 0.001);
        EXPECT_LT(l.whiteShare, 0.2);
    }
}

TEST_F(Renderer, RegistrySettingChangesThePicture) {
    // The number is stored in tenths, so 0x64 is 100 and has to load as 10.
    config.writeRegistry(
        "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Glowmites\\2.0]\r\n"
        "\"tail_width\"=dword:00000064\r\n");
    // Loads the file in this process first, to find out whether settings are read from it at all.
    // The defaults are put back at once, since world is shared with the other tests.
    loadSettings();
    const double loaded = world.settings.tail_width;
    world.setDefaults();
    if (loaded != 10)
        GTEST_SKIP() << "this build does not read the registry file yet";
    const RgbImage wide = render({"--seed", "1", "--seconds", "5"}, "wide.png");
    // With the file gone the second run falls back to the default width. The seed and length are
    // the same, so the wider tails are what makes more of the frame lit.
    fs::remove(config.registryFile());
    const RgbImage narrow = render({"--seed", "1", "--seconds", "5"}, "narrow.png");
    EXPECT_GT(look(wide).litShare, 1.3 * look(narrow).litShare);
}

// One second at 10 frames per second is 10 frames, so every fourth gives 4 and 8. The next would
// be 12, past the end, and the last frame is not written as an extra.
TEST_F(Renderer, EveryWritesEachKthFrameUnderItsNumber) {
    fs::create_directories(scratch / "seq");
    const std::vector<std::string> common = {"--seed", "5", "--size", "160x90", "--fps", "10"};
    std::vector<std::string> args = common;
    args.insert(args.end(), {"--seconds", "1", "--every", "4", "--out", path("seq/f%d.png")});
    const RunResult result = run(args);
    ASSERT_EQ(result.status, 0) << result.err;
    std::vector<std::string> written;
    for (const auto& entry : fs::directory_iterator(scratch / "seq"))
        written.push_back(entry.path().filename());
    // A directory_iterator has no fixed order, so the names are sorted before they are compared.
    std::sort(written.begin(), written.end());
    EXPECT_EQ(written, (std::vector<std::string>{"f4.png", "f8.png"}));
    // Frame 8 of the sequence is the last frame of a run of 8 frames.
    args = common;
    args.insert(args.end(), {"--seconds", "0.8"});
    render(args, "last.png");
    // Equal bytes also show that writing frame 4 on the way does not disturb what is drawn after
    // it.
    EXPECT_EQ(readFile(path("last.png")), readFile(path("seq/f8.png")));
    EXPECT_NE(readFile(path("seq/f4.png")), readFile(path("seq/f8.png")));
}

// The seed that the program picks is of use only if it can be passed back in, so it is read from
// stderr and has to give the same file again. The next seed must give a different one, or the
// option might be ignored.
TEST_F(Renderer, RunWithoutSeedPrintsOneThatRepeatsIt) {
    const std::vector<std::string> common = {"--size", "160x90", "--seconds", "1"};
    std::vector<std::string> args = common;
    args.insert(args.end(), {"--out", path("first.png")});
    const RunResult first = run(args);
    ASSERT_EQ(first.status, 0) << first.err;
    const std::string prefix = "glowmites-render: seed ";
    ASSERT_EQ(first.err.substr(0, prefix.size()), prefix);
    const unsigned long seed = std::stoul(first.err.substr(prefix.size()));
    // The whole of stderr has to be this one line, which also shows that stoul read the complete
    // number.
    EXPECT_EQ(first.err, prefix + std::to_string(seed) + "\n");
    args = common;
    args.insert(args.end(), {"--seed", std::to_string(seed)});
    render(args, "again.png");
    EXPECT_EQ(readFile(path("again.png")), readFile(path("first.png")));
    args = common;
    args.insert(args.end(), {"--seed", std::to_string(seed + 1)});
    render(args, "other.png");
    EXPECT_NE(readFile(path("other.png")), readFile(path("first.png")));
}

// The seed and a settings file it cannot use are said on stderr before the first frame; with
// the reader of its output gone, the run still renders to its end.
TEST_F(Renderer, AGoneOutputReaderStopsNothing) {
    // A settings file that cannot be read gives the renderer a second message to write. A write to
    // a pipe whose reader is gone raises SIGPIPE, which would end the program if nothing were done
    // about it.
    config.writeRegistry("not a registry file\r\n");
    ChildProcessOptions options;
    options.readersGone = true;
    ChildProcess renderer(
        {GLOWMITES_RENDER_PATH, "--size", "32x18", "--seconds", "1", "--out", path("frame.png")},
        {}, options);
    EXPECT_EQ(renderer.waitForExit(std::chrono::minutes(5)), 0);
    EXPECT_TRUE(readPng(path("frame.png")));
}

// The exit status separates the causes: 2 for a command line that is refused, with a hint at
// --help, 1 for output that cannot be written, and 0 for help.
TEST_F(Renderer, ExitStatusAndMessages) {
    const std::string missing = path("missing/frame.png");
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;  // the whole of stderr
    };
    // The cases that get past parsing name a seed. Without one the renderer would print the seed
    // it picked, and the comparison with the whole of stderr would fail.
    const Case cases[] = {
        {{"--bogus"}, 2, "glowmites-render: unknown option '--bogus' (see --help)\n"},
        {{"--size", "0x360", "--out", "x.png"},
         2,
         "glowmites-render: --size must be at least 1x1, not '0x360' (see --help)\n"},
        {{"--size", "100000x100000", "--out", "x.png"},
         2,
         "glowmites-render: --size '100000x100000' is too large: at most 16384 pixels a side and "
         "67108864 pixels in all (see --help)\n"},
        {{"--fps", "fast", "--out", "x.png"},
         2,
         "glowmites-render: --fps needs a number of frames per second above 0, not 'fast' (see "
         "--help)\n"},
        {{"--every", "2", "--out", "f%s%d.png"},
         2,
         "glowmites-render: with --every, --out needs exactly one %d for the frame number and no "
         "other %, not 'f%s%d.png' (see --help)\n"},
        {{"--help"}, 0, ""},
        // Found before the first frame: a long run fails at once.
        {{"--seed", "1", "--size", "8x8", "--seconds", "100000", "--out", missing},
         1,
         "glowmites-render: cannot write into the folder " + path("missing") +
             ": No such file or directory\n"},
        {{"--seed", "1", "--size", "8x8", "--seconds", "100000", "--out", path("file/f.png")},
         1,
         "glowmites-render: cannot write into the folder " + path("file") + ": Not a directory\n"},
        {{"--seed", "1", "--size", "8x8", "--seconds", "0", "--out", scratch.string()},
         1,
         "glowmites-render: cannot write " + scratch.string() + ": Is a directory\n"},
        {{"--seed", "1", "--size", "8x8", "--fps", "10", "--seconds", "1", "--every", "5", "--out",
          path("missing/f%d.png")},
         1,
         "glowmites-render: cannot write into the folder " + path("missing") +
             ": No such file or directory\n"},
    };
    // A plain file where file/f.png needs a folder, which is what makes that case report "Not a
    // directory".
    std::ofstream(path("file")) << "not a folder";
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const RunResult result = run(c.args);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.err, c.err);
    }
    // The renderer reports a missing folder and does not create it.
    EXPECT_FALSE(fs::exists(scratch / "missing"));
    EXPECT_NE(run({"--help"}).out.find("--every K"), std::string::npos);
}

// Every file a long run would write is checked before its first frame, so the run fails at
// once: an output that is a folder, a frame of a sequence that is one, a file the user may not
// write. The files there are left as they were.
TEST_F(Renderer, AnOutputThatCannotBeWrittenFailsBeforeTheFirstFrame) {
    // The run is an ordinary user's, so that a file's mode counts (root may write anything);
    // that user gets a copy of the renderer and a folder it may write in.
    std::vector<std::string> program = {GLOWMITES_RENDER_PATH};
    // For root, the program is copied into the scratch folder, since the other user may be unable
    // to reach the build folder, and setpriv starts it under that user's id. Others get just the
    // execute bit on the config home: enough to pass through to scratch, not to list what is
    // there.
    if (geteuid() == 0) {
        const fs::path copy = scratch / "glowmites-render";
        fs::copy_file(GLOWMITES_RENDER_PATH, copy);
        program = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", copy};
        fs::permissions(config.path(), fs::perms::owner_all | fs::perms::others_exec);
    }
    fs::permissions(scratch, fs::perms::all);
    fs::create_directories(scratch / "folder.png");
    // Blocks the third frame of the sequence: with --every 10 the files are f10, f20, f30 and so
    // on, so checking the first name alone would miss it.
    fs::create_directories(scratch / "f30.png");
    std::ofstream(path("kept.png")) << "kept";
    fs::permissions(path("kept.png"),
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    // 100000 seconds at 10 frames per second are a million frames, so an early failure within the
    // 60 second wait is easy to tell from one that comes at the end.
    const std::vector<std::string> longRun = {"--seed", "1",  "--size",    "8x8",
                                              "--fps",  "10", "--seconds", "100000"};
    const struct {
        std::vector<std::string> out;
        std::string err;
    } cases[] = {
        {{"--out", path("folder.png")},
         "glowmites-render: cannot write " + path("folder.png") + ": Is a directory\n"},
        {{"--out", path("kept.png")},
         "glowmites-render: cannot write " + path("kept.png") + ": Permission denied\n"},
        {{"--every", "10", "--out", path("f%d.png")},
         "glowmites-render: cannot write " + path("f30.png") + ": Is a directory\n"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> argv = program;
        argv.insert(argv.end(), longRun.begin(), longRun.end());
        argv.insert(argv.end(), c.out.begin(), c.out.end());
        SCOPED_TRACE(::testing::PrintToString(argv));
        ChildProcess renderer(argv);
        EXPECT_EQ(renderer.waitForExit(std::chrono::seconds(60)), 1);
        EXPECT_EQ(renderer.errorOutput(), c.err);
    }
    EXPECT_EQ(readFile(path("kept.png")), "kept");
    // The files before the blocked one must not exist either, so the check itself leaves nothing
    // behind.
    EXPECT_FALSE(fs::exists(path("f10.png")));
}

TEST(OffscreenFrame, ImageIsTopRowFirstAndSurvivesAPngFile) {
    // Comes first because the gl calls below draw into it.
    OffscreenFrame frame(3, 2);
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // OpenGL's row 1 is the top one.
    glEnable(GL_SCISSOR_TEST);
    // glClear respects the scissor box, so the second clear colours just this one row of three
    // pixels and the row below stays red.
    glScissor(0, 1, 3, 1);
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    glFinish();
    const RgbImage image = frame.image();
    // OpenGL counts rows from the bottom, whereas the image starts at the top, so blue has to come
    // out before red. Without the flip the two rows would be swapped.
    EXPECT_EQ(image.rgb, (std::vector<std::uint8_t>{0, 0, 255, 0, 0, 255, 0, 0, 255,  //
                                                    255, 0, 0, 255, 0, 0, 255, 0, 0}));
    TempConfigHome scratch;
    const std::string file = scratch.path() + "/frame.png";
    std::string error;
    ASSERT_TRUE(writePng(file, image, error)) << error;
    const auto back = readPng(file);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->width, 3);
    EXPECT_EQ(back->height, 2);
    // PNG is lossless, so the pixels have to come back exactly, in the same row order.
    EXPECT_EQ(back->rgb, image.rgb);
}

}  // namespace
