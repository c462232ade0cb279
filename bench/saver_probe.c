// Loaded into the saver with LD_PRELOAD by scripts/bench-saver. It counts the frames the saver
// shows and makes its random seed the same in every run:
//
//   GLOWMITES_SWAP_COUNT=FILE  the number of glXSwapBuffers (X11) or eglSwapBuffers (Wayland)
//                              calls so far, rewritten in FILE at every call (fixed-width
//                              decimal, so a reader needs no lock)
//
// The saver seeds from the calendar time, through the C++ library's system clock, and its
// process id. Calls of clock_gettime(CLOCK_REALTIME) from the C++ library, and of getpid from
// the program itself, get fixed answers; every other caller gets the real ones, so the frame
// clock (a monotonic clock) and everything in the libraries work as usual.

#define _GNU_SOURCE
#include <EGL/egl.h>
#include <GL/glx.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <pthread.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

enum { fixedSeconds = 1700000000, fixedProcessId = 4242 };

static int countFile = -1;
static unsigned long long swaps;
static pthread_once_t opened = PTHREAD_ONCE_INIT;

static void openCountFile(void) {
    const char* path = getenv("GLOWMITES_SWAP_COUNT");
    if (path)
        countFile = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
}

static void countSwap(void) {
    pthread_once(&opened, openCountFile);
    ++swaps;
    if (countFile >= 0) {
        char text[24];
        const int length = snprintf(text, sizeof text, "%20llu\n", swaps);
        if (pwrite(countFile, text, (size_t)length, 0) != length)
            countFile = -1;
    }
}

void glXSwapBuffers(Display* display, GLXDrawable drawable) {
    static void (*real)(Display*, GLXDrawable);
    if (!real)
        real = (void (*)(Display*, GLXDrawable))dlsym(RTLD_NEXT, "glXSwapBuffers");
    real(display, drawable);
    countSwap();
}

EGLBoolean eglSwapBuffers(EGLDisplay display, EGLSurface surface) {
    static EGLBoolean (*real)(EGLDisplay, EGLSurface);
    if (!real)
        real = (EGLBoolean(*)(EGLDisplay, EGLSurface))dlsym(RTLD_NEXT, "eglSwapBuffers");
    const EGLBoolean swapped = real(display, surface);
    countSwap();
    return swapped;
}

// The file name of the object that holds the code at `address`; "" for the program itself.
static const char* objectOf(const void* address) {
    Dl_info info;
    if (!dladdr(address, &info) || !info.dli_fname)
        return "?";
    return info.dli_fname;
}

struct Range {
    uintptr_t address;
    int inside;
};

// The first object dl_iterate_phdr reports is the program itself.
static int checkProgram(struct dl_phdr_info* program, size_t size, void* data) {
    struct Range* range = data;
    (void)size;
    for (int i = 0; i < program->dlpi_phnum; ++i) {
        const ElfW(Phdr)* segment = &program->dlpi_phdr[i];
        const uintptr_t start = program->dlpi_addr + segment->p_vaddr;
        if (segment->p_type == PT_LOAD && range->address >= start &&
            range->address < start + segment->p_memsz)
            range->inside = 1;
    }
    return 1;
}

static int calledFromProgram(const void* address) {
    struct Range range = {(uintptr_t)address, 0};
    dl_iterate_phdr(checkProgram, &range);
    return range.inside;
}

int clock_gettime(clockid_t clock, struct timespec* time) {
    static int (*real)(clockid_t, struct timespec*);
    if (!real)
        real = (int (*)(clockid_t, struct timespec*))dlsym(RTLD_NEXT, "clock_gettime");
    if (clock == CLOCK_REALTIME && strstr(objectOf(__builtin_return_address(0)), "libstdc++")) {
        time->tv_sec = fixedSeconds;
        time->tv_nsec = 0;
        return 0;
    }
    return real(clock, time);
}

pid_t getpid(void) {
    static pid_t (*real)(void);
    if (!real)
        real = (pid_t(*)(void))dlsym(RTLD_NEXT, "getpid");
    if (calledFromProgram(__builtin_return_address(0)))
        return fixedProcessId;
    return real();
}
