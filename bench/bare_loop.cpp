// glowmites-bare-loop: the least a saver on the root window pays for its frames at a frame
// rate: clear the colour buffer, draw a frame's fragments as quads as large as the window with
// the scene's additive blending, finish and swap, on a timer. Run by scripts/bench-saver beside
// the saver, on the same display, with the same rasteriser threads (LP_NUM_THREADS), until it
// is ended by a signal.
//
//   glowmites-bare-loop FRAMES_PER_SECOND [FRAGMENTS]   (no fragments: only clear and swap)

#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/Xlib.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "bench/viewport_quads.h"

namespace {

// A double-buffered RGBA configuration of the root window's visual, as the saver takes there.
GLXFBConfig rootConfig(Display* display, int screen) {
    const VisualID root = XVisualIDFromVisual(DefaultVisual(display, screen));
    int count = 0;
    GLXFBConfig* configs = glXGetFBConfigs(display, screen, &count);
    GLXFBConfig found = nullptr;
    for (int i = 0; i < count && !found; ++i) {
        int visual = 0, doubleBuffer = 0, renderType = 0;
        glXGetFBConfigAttrib(display, configs[i], GLX_VISUAL_ID, &visual);
        glXGetFBConfigAttrib(display, configs[i], GLX_DOUBLEBUFFER, &doubleBuffer);
        glXGetFBConfigAttrib(display, configs[i], GLX_RENDER_TYPE, &renderType);
        if (static_cast<VisualID>(visual) == root && doubleBuffer && (renderType & GLX_RGBA_BIT))
            found = configs[i];
    }
    if (configs)
        XFree(configs);
    return found;
}

void addNanoseconds(timespec& t, long nanoseconds) {
    t.tv_nsec += nanoseconds;
    t.tv_sec += t.tv_nsec / 1'000'000'000;
    t.tv_nsec %= 1'000'000'000;
}

}  // namespace

int main(int argc, char** argv) {
    const double fps = argc == 2 || argc == 3 ? std::atof(argv[1]) : 0;
    const double fragments = argc == 3 ? std::atof(argv[2]) : 0;
    if (!(fps > 0 && fps <= 1000) || !(fragments >= 0 && fragments < 1e12)) {
        std::fputs("usage: glowmites-bare-loop FRAMES_PER_SECOND [FRAGMENTS]\n", stderr);
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fputs("glowmites-bare-loop: cannot open the X display\n", stderr);
        return 1;
    }
    const int screen = DefaultScreen(display);
    const GLXFBConfig config = rootConfig(display, screen);
    const GLXContext context =
        config ? glXCreateNewContext(display, config, GLX_RGBA_TYPE, nullptr, True) : nullptr;
    const Window root = RootWindow(display, screen);
    if (!context || !glXMakeCurrent(display, root, context)) {
        std::fputs("glowmites-bare-loop: no OpenGL on the root window\n", stderr);
        return 1;
    }
    XWindowAttributes size;
    XGetWindowAttributes(display, root, &size);
    glViewport(0, 0, size.width, size.height);
    glClearColor(0, 0, 0, 1);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    const long period = static_cast<long>(1e9 / fps);
    timespec due;
    clock_gettime(CLOCK_MONOTONIC, &due);
    for (;;) {
        glClear(GL_COLOR_BUFFER_BIT);
        fillFragments(static_cast<std::uint64_t>(fragments));
        glFinish();
        glXSwapBuffers(display, root);
        addNanoseconds(due, period);
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &due, nullptr) == EINTR) {
        }
    }
}
