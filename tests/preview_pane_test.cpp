// The settings dialog's live preview in this process: the real GTK dialog, its pane drawing
// through the system's OpenGL, on a private X server or, run again as a child, on GTK's
// Wayland backend under headless sway. The tests wait for the pane's own signs: its frame
// count, the settings its scene runs with and its status line.

#include "platform/linux/dialog/dialog_gtk.h"
#include "platform/linux/dialog/dialog_pane.h"

#include <gtest/gtest.h>

#include <gdk/gdkwayland.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/screensaver.h"
#include "saver/config_dialog.h"
#include "saver/preview_pane.h"
#include "saver/resource.h"
#include "saver/settings.h"
#include "support/dialog_display.h"
#include "support/dialog_run.h"
#include "support/temp_config.h"
#include "support/wayland_session.h"
#include "world/world.h"

namespace {

using Clock = std::chrono::steady_clock;

// Runs the main loop until `condition` holds or `timeout` has passed; whether it held.
bool runUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (!condition()) {
        if (Clock::now() >= deadline)
            return false;
        g_main_context_iteration(nullptr, FALSE) || g_main_context_iteration(nullptr, TRUE);
    }
    return true;
}

// Runs the main loop until the pane has drawn `count` more frames.
bool framesDrawn(int count, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    const std::uint64_t until = previewFramesDrawn() + count;
    return runUntil([&] { return previewFramesDrawn() >= until; }, timeout);
}

void setFieldText(HWND dialog, int id, const char* text) {
    gtk_entry_set_text(GTK_ENTRY(dialogItemWidget(dialog, id)), text);
}

std::string statusText(HWND dialog) {
    return gtk_label_get_text(GTK_LABEL(dialogItemWidget(dialog, IDC_PREVIEW_STATUS)));
}

// The pane's latest picture, as 0xRRGGBB pixels.
std::vector<std::uint32_t> panePicture(HWND dialog) {
    cairo_surface_t* picture = dialogPaneWindow(dialog, IDC_PREVIEW)->picture();
    if (!picture)
        return {};
    cairo_surface_flush(picture);
    const int width = cairo_image_surface_get_width(picture);
    const int height = cairo_image_surface_get_height(picture);
    const int stride = cairo_image_surface_get_stride(picture);
    const unsigned char* data = cairo_image_surface_get_data(picture);
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
        pixels.insert(pixels.end(), row, row + width);
    }
    return pixels;
}

int litPixels(const std::vector<std::uint32_t>& pixels) {
    int lit = 0;
    for (const std::uint32_t p : pixels) {
        const std::uint32_t brightest = std::max({p >> 16 & 0xFF, p >> 8 & 0xFF, p & 0xFF});
        lit += brightest > 40;
    }
    return lit;
}

// The lit pixels of the next `frames` pictures, summed, so that one frame's chance does not
// decide a comparison.
int litPixelsOver(HWND dialog, int frames) {
    int lit = 0;
    for (int i = 0; i < frames; ++i) {
        EXPECT_TRUE(framesDrawn(1));
        lit += litPixels(panePicture(dialog));
    }
    return lit;
}

// Sets the field and waits until the pane's scene runs with it.
void takeField(HWND dialog, int id, const char* text, const std::function<bool()>& taken) {
    setFieldText(dialog, id, text);
    EXPECT_TRUE(runUntil(taken, std::chrono::seconds(10))) << "field " << id << " = " << text;
}

class PreviewPane : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        setenv("NO_AT_BRIDGE", "1", 1);
        if (!std::getenv("WAYLAND_DISPLAY"))
            sharedXServer();
    }
    void SetUp() override {
        world.reset();
        fps = defaultFps;
    }
    TempConfigHome home;
};

TEST_F(PreviewPane, IsLitAndMovingSoonAfterOpening) {
    const auto opened = Clock::now();
    const INT_PTR result = runDialog([&](HWND dialog) {
        ASSERT_TRUE(framesDrawn(2, std::chrono::seconds(2)));
        const std::vector<std::uint32_t> first = panePicture(dialog);
        ASSERT_TRUE(framesDrawn(1, std::chrono::seconds(2)));
        const std::vector<std::uint32_t> second = panePicture(dialog);
        const auto took = Clock::now() - opened;
        EXPECT_GT(litPixels(second), litPixelsOfAScene);
        EXPECT_NE(first, second);
        EXPECT_LT(took, std::chrono::seconds(2));
        EXPECT_EQ(statusText(dialog), "");
        if (std::getenv("WAYLAND_DISPLAY")) {
            EXPECT_TRUE(GDK_IS_WAYLAND_DISPLAY(gdk_display_get_default()));
        }
        EndDialog(dialog, dialogCancelled);
    });
    EXPECT_EQ(result, dialogCancelled);
}

// The same on GTK's Wayland backend: the test above in this program again, under headless
// sway, with no X server to fall back on.
TEST(PreviewPaneOnWayland, IsLitAndMovingSoonAfterOpening) {
    if (std::getenv("WAYLAND_DISPLAY"))
        GTEST_SKIP() << "this is the run on Wayland";
    const WaylandSession session;
    const auto child = session.start(
        {PREVIEW_PANE_TEST, "--gtest_filter=PreviewPane.IsLitAndMovingSoonAfterOpening"},
        {{"GDK_BACKEND", "wayland"}, {"DISPLAY", ""}});
    EXPECT_EQ(child->waitForExit(std::chrono::seconds(60)), 0)
        << child->output() << child->errorOutput();
    EXPECT_NE(child->output().find("[  PASSED  ] 1 test."), std::string::npos) << child->output();
}

TEST_F(PreviewPane, ShowsTypedValuesBeforeOkAndCancelStoresNone) {
    fps = 25;
    ASSERT_TRUE(saveSettings().ok);
    fps = defaultFps;
    const auto stored = home.contents();
    const INT_PTR result = runDialog([&](HWND dialog) {
        // Ribbons at their full length first.
        ASSERT_TRUE(
            runUntil([] { return world.now > Settings{}.tail_length; }, std::chrono::seconds(20)));
        const int withRibbons = litPixelsOver(dialog, 5);
        takeField(dialog, IDC_TAIL_OPAQ, "0", [] { return previewSettings().tail_opaq == 0; });
        ASSERT_TRUE(framesDrawn(1));
        // Without ribbons only the arrows are lit, a small part of what was.
        EXPECT_LT(litPixelsOver(dialog, 5) * 4, withRibbons);

        takeField(dialog, IDC_FSIZE, "10", [] { return previewSettings().fsize == 1.0; });
        ASSERT_TRUE(framesDrawn(1));
        const int smallArrows = litPixelsOver(dialog, 5);
        const auto typed = Clock::now();
        setFieldText(dialog, IDC_FSIZE, "50");
        ASSERT_TRUE(
            runUntil([] { return previewSettings().fsize == 5.0; }, std::chrono::seconds(10)));
        ASSERT_TRUE(framesDrawn(1));
        EXPECT_LT(Clock::now() - typed, std::chrono::milliseconds(500));
        const int bigArrows = litPixelsOver(dialog, 5);
        EXPECT_GE(bigArrows, 4 * smallArrows);
        // The dialog's own values stay the loaded ones.
        EXPECT_EQ(world.settings.fsize, Settings{}.fsize);
        EXPECT_EQ(fps, 25);
        gtk_button_clicked(GTK_BUTTON(dialogItemWidget(dialog, IDCANCEL)));
    });
    EXPECT_EQ(result, dialogCancelled);
    EXPECT_EQ(home.contents(), stored);
}

TEST_F(PreviewPane, CountsStartAfreshAndOtherValuesChangeTheRunningScene) {
    const INT_PTR result = runDialog([&](HWND dialog) {
        ASSERT_TRUE(framesDrawn(5));
        const double before = world.now;
        takeField(dialog, IDC_BSPEED, "200", [] { return previewSettings().bspeed == 200; });
        ASSERT_TRUE(framesDrawn(1));
        EXPECT_GT(world.now, before) << "the scene went on";
        takeField(dialog, IDC_MINMITES, "12", [] { return previewSettings().minmites == 12; });
        takeField(dialog, IDC_MAXMITES, "12", [] { return previewSettings().maxmites == 12; });
        ASSERT_TRUE(framesDrawn(1));
        EXPECT_EQ(world.glowmites.size(), 12u);
        EXPECT_LT(world.now, 1.0) << "a new scene";
        EndDialog(dialog, dialogCancelled);
    });
    EXPECT_EQ(result, dialogCancelled);
}

TEST_F(PreviewPane, AFieldItCannotReadKeepsTheSceneAndIsNamed) {
    struct Case {
        int id;
        const char* text;
        const char* named;
    };
    const Case cases[] = {
        {IDC_TAIL_LENGTH, "", "Waiting for Tail length: "},
        {IDC_FSIZE, "101", "Waiting for Glowmite size: "},
        {IDC_MINMITES, "300", "Waiting for Minimum glowmites: "},
    };
    const INT_PTR result = runDialog([&](HWND dialog) {
        ASSERT_TRUE(framesDrawn(2));
        for (const Case& c : cases) {
            SCOPED_TRACE(c.named);
            const Settings shown = previewSettings();
            const std::string before =
                gtk_entry_get_text(GTK_ENTRY(dialogItemWidget(dialog, c.id)));
            setFieldText(dialog, c.id, c.text);
            ASSERT_TRUE(runUntil([&] { return statusText(dialog).starts_with(c.named); },
                                 std::chrono::seconds(10)))
                << statusText(dialog);
            EXPECT_TRUE(framesDrawn(2)) << "the scene goes on";
            EXPECT_EQ(previewSettings().tail_length, shown.tail_length);
            EXPECT_EQ(previewSettings().fsize, shown.fsize);
            EXPECT_EQ(previewSettings().minmites, shown.minmites);
            setFieldText(dialog, c.id, before.c_str());
            ASSERT_TRUE(
                runUntil([&] { return statusText(dialog).empty(); }, std::chrono::seconds(10)));
        }
        EndDialog(dialog, dialogCancelled);
    });
    EXPECT_EQ(result, dialogCancelled);
}

// Frames that take longer than their timer's period, as a heavy scene at a high frame rate
// does on a slow machine, still leave the dialog its turn: its redraws and idle work run between
// them, as Windows sends WM_TIMER only when nothing else waits.
TEST_F(PreviewPane, FramesSlowerThanTheirTimerLeaveTheDialogItsTurn) {
    static int frames = 0;
    const WNDPROC slowFrames = [](HWND window, UINT message, WPARAM, LPARAM) -> LRESULT {
        if (message == WM_CREATE)
            SetTimer(window, 1, 10, nullptr);
        if (message == WM_TIMER) {
            ++frames;
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        }
        return 0;
    };
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    PaneWindow pane(nullptr, slowFrames, 16, 16);
    pane.create();
    ASSERT_TRUE(runUntil([] { return frames >= 2; }, std::chrono::seconds(5)));
    bool idleRan = false;
    g_idle_add(
        [](gpointer ran) {
            *static_cast<bool*>(ran) = true;
            return G_SOURCE_REMOVE;
        },
        &idleRan);
    EXPECT_TRUE(runUntil([&] { return idleRan; }, std::chrono::seconds(5)));
}

TEST_F(PreviewPane, DrawsNothingWhileTheDialogIsHidden) {
    const INT_PTR result = runDialog([&](HWND dialog) {
        ASSERT_TRUE(framesDrawn(2));
        GtkWidget* window = dialogWindowWidget(dialog);
        gtk_widget_hide(window);
        const std::uint64_t frames = previewFramesDrawn();
        // Taking a new value would draw a frame at once, were the pane shown.
        takeField(dialog, IDC_BSPEED, "77", [] { return previewSettings().bspeed == 77; });
        EXPECT_EQ(previewFramesDrawn(), frames);
        gtk_widget_show(window);
        EXPECT_TRUE(framesDrawn(2));
        EndDialog(dialog, dialogCancelled);
    });
    EXPECT_EQ(result, dialogCancelled);
}

}  // namespace
