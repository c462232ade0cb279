// Loaded into the saver with LD_PRELOAD by the tests, to see how far each frame steps the
// scene. While matrix mode turns the camera, the turn of a frame is 0.7 radians per second the
// frame stepped, so the camera is the scene's clock seen from outside.
//
//   GLOWMITES_CAMERA_LOG=FILE  one line per frame shown: the CLOCK_MONOTONIC time in
//                              nanoseconds as the frame's glClear returns, right before the
//                              saver measures the frame's time, then the nine entries of
//                              the model-view matrix's rotation, column by column, as the frame
//                              left it (the camera's: the creatures restore what they change),
//                              then the CLOCK_MONOTONIC time as the frame's swap returns
//
// It watches glXSwapBuffers on X11 and eglSwapBuffers on Wayland.

#define _GNU_SOURCE
#include <EGL/egl.h>
#include <GL/glx.h>
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static FILE* logFile;
static long long clearedAt;

static long long monotonicNanoseconds(void) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000000000LL + now.tv_nsec;
}

void glClear(GLbitfield mask) {
    static void (*real)(GLbitfield);
    if (!real)
        real = (void (*)(GLbitfield))dlsym(RTLD_NEXT, "glClear");
    real(mask);
    clearedAt = monotonicNanoseconds();
}

// Logs a frame whose camera was `m`, as its swap returns.
static void logFrame(const GLdouble* m) {
    const long long swappedAt = monotonicNanoseconds();
    if (!logFile) {
        const char* path = getenv("GLOWMITES_CAMERA_LOG");
        if (!path || !(logFile = fopen(path, "we")))
            return;
    }
    fprintf(logFile, "%lld %.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g %lld\n", clearedAt, m[0],
            m[1], m[2], m[4], m[5], m[6], m[8], m[9], m[10], swappedAt);
    fflush(logFile);
}

void glXSwapBuffers(Display* display, GLXDrawable drawable) {
    static void (*real)(Display*, GLXDrawable);
    if (!real)
        real = (void (*)(Display*, GLXDrawable))dlsym(RTLD_NEXT, "glXSwapBuffers");
    GLdouble m[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, m);
    real(display, drawable);
    logFrame(m);
}

EGLBoolean eglSwapBuffers(EGLDisplay display, EGLSurface surface) {
    static EGLBoolean (*real)(EGLDisplay, EGLSurface);
    if (!real)
        real = (EGLBoolean(*)(EGLDisplay, EGLSurface))dlsym(RTLD_NEXT, "eglSwapBuffers");
    GLdouble m[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, m);
    const EGLBoolean swapped = real(display, surface);
    logFrame(m);
    return swapped;
}
