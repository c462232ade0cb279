// What the settings dialog's live preview costs: the real GTK dialog in this process on the X
// server DISPLAY names, its pane drawing through the system's OpenGL, with the default
// settings (a private, empty settings folder). Measures the CPU the open dialog takes while
// nobody types, and, while a field changes every 150 ms (some of them counts, which start the
// scene afresh), the longest time the main loop was kept from input, and how long an edit took
// to reach the pane's scene. Prints one figure a line, its name then its value, for
// scripts/bench-saver, which runs it on its private Xvfb (scene `dialog`):
//
//   cpu_share        the CPU the open dialog took, in CPUs (0.25 is a quarter of one CPU)
//   frames_per_s     the preview's frames per second meanwhile
//   held_up_ms       the longest time input waited while typing
//   edit_median_ms   the median time from an edit to the pane's scene
//   edit_slowest_ms  the slowest of them
//
//   glowmites-dialog-bench [IDLE_SECONDS [TYPING_SECONDS]]   (default 10 10)

#include "platform/linux/dialog/dialog_gtk.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/screensaver.h"
#include "saver/config_dialog.h"
#include "saver/preview_pane.h"
#include "saver/resource.h"
#include "saver/settings.h"

namespace {

using Clock = std::chrono::steady_clock;

double idleSeconds = 10;
double typingSeconds = 10;
constexpr double warmUpSeconds = 3;
constexpr auto probePeriod = std::chrono::milliseconds(5);
constexpr auto editPeriod = std::chrono::milliseconds(150);

double processCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Runs the main loop for `seconds`.
void runFor(double seconds) {
    const auto until = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < until)
        g_main_context_iteration(nullptr, TRUE);
}

struct Edit {
    int id;
    const char* text;
};

const SettingValue& settingShownIn(int id) {
    return *std::find_if(std::begin(settingValues), std::end(settingValues),
                         [id](const SettingValue& value) { return value.dialogId == id; });
}

// Back and forth between two values of each, so every edit is a change.
const Edit edits[] = {
    {IDC_FSIZE, "20"}, {IDC_TAIL_OPAQ, "40"}, {IDC_MAXMITES, "180"}, {IDC_BSPEED, "70"},
    {IDC_FSIZE, "15"}, {IDC_TAIL_OPAQ, "60"}, {IDC_MAXMITES, "175"}, {IDC_BSPEED, "50"},
};

struct Probe {
    Clock::time_point previous = Clock::now();
    double longestGap = 0;
};

gboolean onProbe(gpointer data) {
    auto* probe = static_cast<Probe*>(data);
    const auto now = Clock::now();
    probe->longestGap =
        std::max(probe->longestGap, std::chrono::duration<double>(now - probe->previous).count());
    probe->previous = now;
    return G_SOURCE_CONTINUE;
}

void measure(HWND dialog) {
    runFor(warmUpSeconds);
    const std::uint64_t framesBefore = previewFramesDrawn();
    const double cpuBefore = processCpuSeconds();
    const auto idleStart = Clock::now();
    runFor(idleSeconds);
    const double idleWall = secondsSince(idleStart);
    const double idleCpu = processCpuSeconds() - cpuBefore;
    const double idleFrames = static_cast<double>(previewFramesDrawn() - framesBefore);
    std::printf("cpu_share %.4f\nframes_per_s %.2f\n", idleCpu / idleWall, idleFrames / idleWall);

    Probe probe;
    const guint probeSource = g_timeout_add(probePeriod.count(), onProbe, &probe);
    std::vector<double> takeTimes;
    const auto typingStart = Clock::now();
    std::size_t next = 0;
    while (secondsSince(typingStart) < typingSeconds) {
        const Edit& edit = edits[next++ % std::size(edits)];
        const SettingValue& value = settingShownIn(edit.id);
        const double wanted = fromStored(std::atoi(edit.text), value.form);
        const auto typed = Clock::now();
        gtk_entry_set_text(GTK_ENTRY(dialogItemWidget(dialog, edit.id)), edit.text);
        const auto due = typed + editPeriod;
        bool taken = false;
        while (Clock::now() < due) {
            g_main_context_iteration(nullptr, TRUE);
            if (!taken && settingAsDouble(value, previewSettings()) == wanted) {
                const double took = secondsSince(typed);
                if (took < std::chrono::duration<double>(editPeriod).count())
                    takeTimes.push_back(took);
                taken = true;
            }
        }
    }
    g_source_remove(probeSource);
    std::sort(takeTimes.begin(), takeTimes.end());
    const double held =
        std::max(0.0, probe.longestGap - std::chrono::duration<double>(probePeriod).count());
    std::printf("held_up_ms %.1f\nedit_median_ms %.0f\nedit_slowest_ms %.0f\n", 1000 * held,
                takeTimes.empty() ? 0.0 : 1000 * takeTimes[takeTimes.size() / 2],
                takeTimes.empty() ? 0.0 : 1000 * takeTimes.back());
    EndDialog(dialog, dialogCancelled);
}

gboolean startMeasuring(gpointer dialog) {
    measure(static_cast<HWND>(dialog));
    return G_SOURCE_REMOVE;
}

BOOL CALLBACK benchProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    const BOOL handled = ScreenSaverConfigureDialog(dialog, message, wParam, lParam);
    if (message == WM_INITDIALOG)
        g_idle_add(startMeasuring, dialog);
    return handled;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1)
        idleSeconds = std::atof(argv[1]);
    if (argc > 2)
        typingSeconds = std::atof(argv[2]);
    char folder[] = "/tmp/glowmites-dialog-bench-XXXXXX";
    if (!mkdtemp(folder)) {
        std::perror("glowmites-dialog-bench: mkdtemp");
        return 1;
    }
    setenv("XDG_CONFIG_HOME", folder, 1);
    setenv("HOME", folder, 1);
    setenv("NO_AT_BRIDGE", "1", 1);
    RegisterDialogClasses(hMainInstance);
    const INT_PTR result =
        DialogBoxParamA(hMainInstance, MAKEINTRESOURCEA(IDD_CONFIGURE), nullptr, benchProcedure, 0);
    std::filesystem::remove_all(folder);
    return result == dialogCancelled ? 0 : 1;
}
