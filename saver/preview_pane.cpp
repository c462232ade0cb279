#include "saver/preview_pane.h"

#include "platform/window.h"  // before GL: on Windows it brings <windows.h>, which GL needs

#include <GL/gl.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "platform/dialog.h"
#include "saver/config_dialog.h"
#include "saver/frame_clock.h"
#include "saver/gl_context.h"
#include "saver/random_seed.h"
#include "saver/resource.h"
#include "saver/settings.h"
#include "util/utils.h"
#include "world/world.h"

namespace {

constexpr UINT_PTR frameTimerId = 1;
constexpr UINT_PTR fieldsTimerId = 2;
// How often the fields are read: an edit shows within this and one frame.
constexpr UINT fieldsPeriodMs = 100;

// What a scene is started with rather than what it can take while running.
constexpr const char* startingValues[] = {"minbaits", "maxbaits", "minmites", "maxmites", "fps"};

// The values a scene runs with. The dialog keeps its own in the World and fps, which it fills
// its fields from and stores at OK; the pane's are in there only while it works on its scene.
struct SceneValues {
    Settings settings;
    WeightedTable baitModeWeights;
    WeightedTable majorModeWeights;
    double fps;

    static SceneValues current() {
        return {world.settings, world.baitModeWeights, world.majorModeWeights, ::fps};
    }
};

// Puts `values` in the World and fps for as long as it lives, and the dialog's back after.
class ValuesInWorld {
  public:
    explicit ValuesInWorld(SceneValues& values) : values_(values) { exchange(); }
    ~ValuesInWorld() { exchange(); }
    ValuesInWorld(const ValuesInWorld&) = delete;
    ValuesInWorld& operator=(const ValuesInWorld&) = delete;

  private:
    void exchange() {
        std::swap(world.settings, values_.settings);
        std::swap(world.baitModeWeights, values_.baitModeWeights);
        std::swap(world.majorModeWeights, values_.majorModeWeights);
        std::swap(fps, values_.fps);
    }
    SceneValues& values_;
};

struct Pane {
    SceneValues values;
    WindowGL gl;
    bool canDraw = false;
    RECT client{};
    FrameClock clock;
    StoredValues shown;  // `values` as a save would write them
    std::string status;
    std::uint64_t frames = 0;
};

Pane pane;

bool startsAfresh(const StoredValues& before, const StoredValues& after) {
    for (std::size_t i = 0; i < before.size(); ++i)
        if (before[i] != after[i] && std::find(std::begin(startingValues), std::end(startingValues),
                                               before[i].first) != std::end(startingValues))
            return true;
    return false;
}

// A new scene with the pane's values.
void startScene(HWND window) {
    const ValuesInWorld inWorld(pane.values);
    const Settings settings = world.settings;
    const WeightedTable baitWeights = world.baitModeWeights;
    const WeightedTable majorWeights = world.majorModeWeights;
    world.reset();
    world.settings = settings;
    world.baitModeWeights = baitWeights;
    world.majorModeWeights = majorWeights;
    glViewport(0, 0, pane.client.right, pane.client.bottom);
    world.setupView(pane.client.right, pane.client.bottom);
    world.populate();
    pane.shown = storedValues();
    pane.clock.restart();
    SetTimer(window, frameTimerId, frameTimerPeriod(fps), nullptr);
}

void showStatus(HWND window, const std::string& status) {
    if (status == pane.status)
        return;
    pane.status = status;
    SetDlgItemTextA(GetParent(window), IDC_PREVIEW_STATUS, status.c_str());
}

bool isShown(HWND window) {
    return IsWindowVisible(window) && !IsIconic(GetParent(window));
}

void drawFrame(HWND window) {
    if (!pane.canDraw || !isShown(window)) {
        // The scene waits rather than jumps when the pane is shown again.
        pane.clock.restart();
        return;
    }
    const ValuesInWorld inWorld(pane.values);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    world.step(pane.clock.lap());
    world.applyCamera();
    world.draw();
    SwapBuffers(pane.gl.dc);
    ++pane.frames;
}

// Takes what OK would store, when the dialog accepts every field; else keeps the scene's values
// and names the field it waits for.
void readDialogFields(HWND window) {
    const HWND dialog = GetParent(window);
    if (!pane.canDraw) {
        showStatus(window, "No OpenGL here: the preview cannot draw.");
        return;
    }
    if (const std::optional<FieldRefusal> refusal = firstRefusedField(dialog)) {
        showStatus(window, "Waiting for " + refusal->label + ": " + refusal->text);
        return;
    }
    showStatus(window, "");
    SceneValues fields = SceneValues::current();
    StoredValues now;
    {
        const ValuesInWorld inWorld(fields);
        readFields(dialog);
        now = storedValues();
    }
    if (now == pane.shown)
        return;
    const bool afresh = startsAfresh(pane.shown, now);
    pane.values = std::move(fields);
    pane.shown = now;
    if (afresh)
        startScene(window);
    drawFrame(window);
}

}  // namespace

LRESULT WINAPI PreviewPaneProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE:
            seedRandom(freshRandomSeed());
            GetClientRect(window, &pane.client);
            pane.gl = createWindowGL(window);
            pane.canDraw = glGetString(GL_VERSION) != nullptr;
            pane.frames = 0;
            pane.status.clear();
            pane.values = SceneValues::current();
            startScene(window);
            SetTimer(window, fieldsTimerId, fieldsPeriodMs, nullptr);
            return 0;
        case WM_SIZE:
            if (GetClientRect(window, &pane.client)) {
                glViewport(0, 0, pane.client.right, pane.client.bottom);
                world.setupView(pane.client.right, pane.client.bottom);
            }
            return 0;
        case WM_TIMER:
            if (wParam == fieldsTimerId) {
                readDialogFields(window);
            } else {
                drawFrame(window);
            }
            return 0;
        case WM_DESTROY:
            KillTimer(window, frameTimerId);
            KillTimer(window, fieldsTimerId);
            releaseWindowGL(window, pane.gl);
            pane.canDraw = false;
            {
                // The scene goes with the pane; the dialog's values stay.
                const ValuesInWorld inWorld(pane.values);
                world.reset();
            }
            return 0;
        default:
            return DefWindowProcA(window, message, wParam, lParam);
    }
}

std::uint64_t previewFramesDrawn() {
    return pane.frames;
}

const Settings& previewSettings() {
    return pane.values.settings;
}
