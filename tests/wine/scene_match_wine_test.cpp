// One seed gives the same scene on Linux and on Windows: the seeded scene dump, built natively
// and as a Windows program run under Wine, puts every creature in the same place.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>

#include "wine_session.h"

namespace {

// Both builds share the generator and the arithmetic; only their maths libraries may differ by
// a unit in the last place, which must not grow into a different scene.
constexpr double tolerance = 1e-6;

struct Dump {
    std::string header;  // clock, creature counts and the generator's next draw
    std::vector<std::string> names;
    std::vector<double> coordinates;
};

Dump parseDump(const std::string& text) {
    Dump dump;
    std::istringstream lines(text);
    std::getline(lines, dump.header);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string kind, index;
        double x, y, z;
        fields >> kind >> index >> x >> y >> z;
        dump.names.push_back(kind + " " + index);
        dump.coordinates.insert(dump.coordinates.end(), {x, y, z});
    }
    return dump;
}

struct SceneCase {
    unsigned seed;
    int frames;
};

void PrintTo(const SceneCase& c, std::ostream* out) {
    *out << "seed " << c.seed << ", " << c.frames << " frames";
}

class SceneMatchTest : public testing::TestWithParam<SceneCase> {};

TEST_P(SceneMatchTest, SameSeedGivesTheSameCreaturePositions) {
    const std::string windowsDump = WineSession::windowsBuildFile("tests/win32/scene_dump.exe");
    if (!std::filesystem::exists(windowsDump))
        GTEST_SKIP() << windowsDump << " is not built: run scripts/build-windows";
    WineSession wine;
    const std::string seed = std::to_string(GetParam().seed);
    const std::string frames = std::to_string(GetParam().frames);

    ChildProcess native({GLOWMITES_NATIVE_SCENE_DUMP, seed, frames}, {},
                        wine.processOptions("native"));
    auto windows = wine.start("windows", windowsDump, {seed, frames});
    ASSERT_EQ(native.waitForExit(60s), 0) << native.errorOutput();
    ASSERT_EQ(windows->waitForExit(60s), 0) << windows->errorOutput();

    const Dump linuxScene = parseDump(native.output());
    const Dump windowsScene = parseDump(windows->output());
    ASSERT_FALSE(linuxScene.names.empty());
    EXPECT_EQ(windowsScene.header, linuxScene.header);
    ASSERT_EQ(windowsScene.names, linuxScene.names);
    for (std::size_t i = 0; i < linuxScene.coordinates.size(); ++i) {
        const double expected = linuxScene.coordinates[i];
        EXPECT_NEAR(windowsScene.coordinates[i], expected,
                    tolerance * std::max(1.0, std::abs(expected)))
            << linuxScene.names[i / 3] << ", coordinate "
            << "xyz"[i % 3];
    }
}

// 600 frames are half a minute of world time, long enough for several major modes.
INSTANTIATE_TEST_SUITE_P(Seeds, SceneMatchTest,
                         testing::Values(SceneCase{1, 0}, SceneCase{12345, 600},
                                         SceneCase{4000000000u, 600}));

}  // namespace
