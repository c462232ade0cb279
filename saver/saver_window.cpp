// The saver window's procedure: on creation it loads the settings (unless its host has already),
// makes an OpenGL context, sets up and populates the scene and starts the frame timer; each tick
// renders one frame; on destruction the timer stops and the context goes. A new size sets the
// view up again for it. Full screen and preview are alike.

#include "platform/window.h"  // first: on Windows it brings <windows.h>, which GL needs

#include <GL/gl.h>

#include <algorithm>
#include <cstdio>

#include "platform/busy_time.h"
#include "platform/screensaver.h"
#include "saver/frame_clock.h"
#include "saver/frame_time_budget.h"
#include "saver/gl_context.h"
#include "saver/random_seed.h"
#include "saver/settings.h"
#include "util/utils.h"
#include "world/world.h"

namespace {

constexpr UINT_PTR frameTimerId = 1;

RECT clientRect;
WindowGL saverGL;
FrameClock frameClock;
BusyTime frameWork;
FrameTimeBudget frameTimeBudget;
// Frames in a row whose Tails the machine's drawing time has shortened; at 20 the user is told,
// once (a busy moment shortens a few).
int framesShortened = 0;
constexpr int framesShortenedBeforeTelling = 20;
bool toldTailsShortened = false;

void setUpView(int width, int height) {
    glViewport(0, 0, width, height);
    world.setupView(width, height);
}

void reshape(int width, int height) {
    setUpView(width, height);
    world.populate();
    world.drawableTailSeconds = frameTimeBudget.tailSeconds();
    // The first frame measures from here, so populating is not counted as scene time.
    frameClock.restart();
}

// The time each frame takes to draw, from its stepped scene until its picture is out, sets
// what the Tails of the next one may hold, so that frames stay short enough for input to be
// seen. (Stepping has a budget of its own, which shorter Tails would not help.) A frame that
// took long because the saver or its display server was stopped, or the machine slept, says
// nothing of what drawing costs: it counts for no more than the time the saver was busy.
void renderFrame(HDC dc) {
    // Colour only: nothing is depth-tested, so a depth buffer the host gave would only cost.
    glClear(GL_COLOR_BUFFER_BIT);
    world.step(frameClock.lap());
    const auto drawing = FrameClock::Clock::now();
    frameWork.start();
    world.applyCamera();
    world.draw();
    glFinish();
    SwapBuffers(dc);
    const std::chrono::duration<double> took = FrameClock::Clock::now() - drawing;
    const double drawingSeconds =
        std::min(took.count(), frameWork.secondsSinceStart().value_or(took.count()));
    frameTimeBudget.measured(drawingSeconds, world.keptTailSamples.seconds);
    world.drawableTailSeconds = frameTimeBudget.tailSeconds();
    // So that a user who finds the Tails shorter than set knows why.
    const bool shortened = world.tailsCutToDrawable && frameTimeBudget.boundByCost();
    framesShortened = shortened ? framesShortened + 1 : 0;
    if (framesShortened == framesShortenedBeforeTelling && !toldTailsShortened) {
        std::fprintf(stderr,
                     "glowmites: this machine cannot draw Tails this long within %.1f s a frame; "
                     "they are shortened to what it can\n",
                     frameTimeAim);
        toldTailsShortened = true;
    }
}

void startFrameTimer(HWND window) {
    if (!isUsableFrameRate(fps)) {
        std::fprintf(stderr, "glowmites: a frame rate of %g gives no frame period; using %g\n", fps,
                     defaultFps);
    }
    SetTimer(window, frameTimerId, frameTimerPeriod(fps), nullptr);
}

}  // namespace

LRESULT WINAPI ScreenSaverProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE:
            // Seeded once per run, and differently for every run.
            seedRandom(freshRandomSeed());
            GetClientRect(window, &clientRect);
            loadSettingsOnce();
            saverGL = createWindowGL(window);
            // Without a context the saver still keeps its clock and steps the World; its
            // drawing then has no effect, which is said once.
            if (!glGetString(GL_VERSION))
                std::fputs(
                    "glowmites: no usable OpenGL for the saver window; it runs on without "
                    "a picture\n",
                    stderr);
            reshape(clientRect.right, clientRect.bottom);
            startFrameTimer(window);
            return 0;
        case WM_SIZE: {
            // A preview follows the size of the window it is in, and a window manager may
            // resize a window: the view takes the new size and the scene goes on as it was.
            RECT resized;
            if (GetClientRect(window, &resized) &&
                (resized.right != clientRect.right || resized.bottom != clientRect.bottom)) {
                clientRect = resized;
                setUpView(clientRect.right, clientRect.bottom);
            }
            return 0;
        }
        case WM_DESTROY:
            KillTimer(window, frameTimerId);
            releaseWindowGL(window, saverGL);
            return 0;
        case WM_TIMER:
            renderFrame(saverGL.dc);
            return 0;
        default:
            return DefScreenSaverProc(window, message, wParam, lParam);
    }
}
