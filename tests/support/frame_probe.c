// Loaded into the saver on Wayland with LD_PRELOAD by the tests, to see the frames it hands the
// compositor: the saver's own sign that it is up, rather than pixels that could come from
// elsewhere.
//
//   GLOWMITES_FRAME_LOG=FILE  one line per eglSwapBuffers: the EGL surface, its width and height
//                             in pixels, then the part of the scene copied onto it (x, y, width
//                             and height, rows counted from the bottom as OpenGL does), or
//                             "whole" when the scene was drawn on the surface itself

#define _GNU_SOURCE
#include <EGL/egl.h>
#include <GL/gl.h>
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

typedef void (*BlitFunction)(GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLbitfield,
                             GLenum);

static FILE* logFile;
static BlitFunction realBlit;
// Whether a part of the scene was copied since the last swap, and that part.
static int copied;
static GLint part[4];

static void blit(GLint x0, GLint y0, GLint x1, GLint y1, GLint dx0, GLint dy0, GLint dx1, GLint dy1,
                 GLbitfield mask, GLenum filter) {
    copied = 1;
    part[0] = x0;
    part[1] = y0;
    part[2] = x1 - x0;
    part[3] = y1 - y0;
    realBlit(x0, y0, x1, y1, dx0, dy0, dx1, dy1, mask, filter);
}

__eglMustCastToProperFunctionPointerType eglGetProcAddress(const char* name) {
    static __eglMustCastToProperFunctionPointerType (*real)(const char*);
    if (!real)
        real = (__eglMustCastToProperFunctionPointerType(*)(const char*))dlsym(RTLD_NEXT,
                                                                               "eglGetProcAddress");
    __eglMustCastToProperFunctionPointerType found = real(name);
    if (!found || strcmp(name, "glBlitFramebuffer") != 0)
        return found;
    realBlit = (BlitFunction)found;
    return (__eglMustCastToProperFunctionPointerType)blit;
}

EGLBoolean eglSwapBuffers(EGLDisplay display, EGLSurface surface) {
    static EGLBoolean (*real)(EGLDisplay, EGLSurface);
    if (!real)
        real = (EGLBoolean(*)(EGLDisplay, EGLSurface))dlsym(RTLD_NEXT, "eglSwapBuffers");
    EGLint width = 0, height = 0;
    eglQuerySurface(display, surface, EGL_WIDTH, &width);
    eglQuerySurface(display, surface, EGL_HEIGHT, &height);
    const EGLBoolean swapped = real(display, surface);
    if (!logFile) {
        const char* path = getenv("GLOWMITES_FRAME_LOG");
        if (!path || !(logFile = fopen(path, "we")))
            return swapped;
    }
    if (copied)
        fprintf(logFile, "%p %d %d %d %d %d %d\n", surface, width, height, part[0], part[1],
                part[2], part[3]);
    else
        fprintf(logFile, "%p %d %d whole\n", surface, width, height);
    fflush(logFile);
    copied = 0;
    return swapped;
}
