// One scene across every output: what part of it each output shows.

#include "platform/linux/wayland/output_layout.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(OutputLayout, EachOutputShowsThePartOfTheSceneUnderIt) {
    const struct {
        const char* name;
        std::vector<OutputPlace> outputs;
        int sceneWidth, sceneHeight;
        std::vector<OutputPart> parts;
    } cases[] = {
        {"one output",
         {{{0, 0, 1920, 1080}, 1}},
         1920,
         1080,
         {{{0, 0, 1920, 1080}, {0, 0, 1920, 1080}}}},
        {"side by side, the scene starting where the outputs do",
         {{{100, 50, 640, 480}, 1}, {{740, 50, 800, 600}, 1}},
         1440,
         600,
         {{{0, 0, 640, 480}, {0, 0, 640, 480}}, {{640, 0, 800, 600}, {0, 0, 800, 600}}}},
        // The scene is drawn at the largest scale; the other output gets its part scaled down.
        {"scales 1 and 2",
         {{{0, 0, 640, 480}, 1}, {{640, 0, 640, 480}, 2}},
         2560,
         960,
         {{{0, 0, 1280, 960}, {0, 0, 640, 480}}, {{1280, 0, 1280, 960}, {0, 0, 1280, 960}}}},
        // A 1920x1080 output at 1.5 is 1280x720 logical units, and gets 1920x1080 pixels.
        {"a fractional scale beside a whole one",
         {{{0, 0, 1280, 720}, 1.5}, {{1280, 0, 640, 480}, 1}},
         2880,
         1080,
         {{{0, 0, 1920, 1080}, {0, 0, 1920, 1080}}, {{1920, 0, 960, 720}, {0, 0, 640, 480}}}},
        {"overlapping outputs show the same part",
         {{{0, 0, 800, 600}, 1}, {{0, 0, 800, 600}, 1}},
         800,
         600,
         {{{0, 0, 800, 600}, {0, 0, 800, 600}}, {{0, 0, 800, 600}, {0, 0, 800, 600}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const SceneLayout layout = layoutOf(c.outputs);
        EXPECT_EQ(layout.pixelWidth(), c.sceneWidth);
        EXPECT_EQ(layout.pixelHeight(), c.sceneHeight);
        for (std::size_t i = 0; i < c.outputs.size(); ++i)
            EXPECT_EQ(partOf(layout, c.outputs[i]), c.parts[i]) << "output " << i;
    }
}

// The scene is laid out once, over the outputs there at the start.
TEST(OutputLayout, AnOutputAddedLaterShowsWhatItOverlapsOrTheWholeSceneFitted) {
    const SceneLayout layout = layoutOf({{{0, 0, 800, 600}, 1}});
    const struct {
        const char* name;
        OutputPlace added;
        OutputPart part;
    } cases[] = {
        // Half over the scene: that half shows, the rest is black.
        {"overlapping", {{400, 300, 800, 600}, 1}, {{400, 300, 400, 300}, {0, 0, 400, 300}}},
        // Beside it: the whole scene, as large as it fits, centred.
        {"wider", {{800, 0, 1600, 600}, 1}, {{0, 0, 800, 600}, {400, 0, 800, 600}}},
        {"taller", {{800, 0, 400, 600}, 1}, {{0, 0, 800, 600}, {0, 150, 400, 300}}},
        {"at scale 2", {{800, 0, 400, 300}, 2}, {{0, 0, 800, 600}, {0, 0, 800, 600}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(partOf(layout, c.added), c.part);
    }
}

}  // namespace
