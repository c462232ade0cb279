#include "platform/linux/x11/x_errors.h"

#include <cstdio>
#include <set>
#include <utility>
#include <vector>

namespace xerrors {
namespace {

// GLX error codes follow the extension's error base; GLXBadDrawable is the third.
constexpr int glxBadDrawable = 2;

int glxErrorBase = -1;
int glxOpcode = -1;
bool missingWindowsExpected = false;
bool probing = false;
std::vector<XErrorEvent> heldErrors;

// Errors of GLX requests are held while the saver sets up its OpenGL. Once it has a usable
// context they are handled like any other; without one they are the trail of that failure,
// which the saver reports once itself, and are dropped.
enum class GlxErrors { Held, Handled, Dropped };
GlxErrors glxErrors = GlxErrors::Held;
std::vector<XErrorEvent> heldGlxErrors;
std::set<std::pair<int, int>> reportedKinds;  // (error code, request code)

bool isMissingWindow(const XErrorEvent& error) {
    return error.error_code == BadWindow || error.error_code == BadDrawable ||
           (glxErrorBase >= 0 && error.error_code == glxErrorBase + glxBadDrawable);
}

void report(const XErrorEvent& error) {
    if (!reportedKinds.insert({error.error_code, error.request_code}).second)
        return;
    char text[256];
    XGetErrorText(error.display, error.error_code, text, sizeof text);
    std::fprintf(stderr,
                 "glowmites: X error %s in request %d.%d on 0x%lx; carrying on (further errors "
                 "of this kind are not reported)\n",
                 text, error.request_code, error.minor_code, error.resourceid);
}

void handle(const XErrorEvent& error) {
    if (isMissingWindow(error)) {
        if (!probing && !missingWindowsExpected)
            heldErrors.push_back(error);
        return;
    }
    report(error);
}

int handleError(Display*, XErrorEvent* error) {
    if (glxOpcode >= 0 && error->request_code == glxOpcode) {
        if (glxErrors == GlxErrors::Held)
            heldGlxErrors.push_back(*error);
        if (glxErrors != GlxErrors::Handled)
            return 0;
    }
    handle(*error);
    return 0;
}

int handleLostConnection(Display*) {
    std::fputs("glowmites: lost the connection to the X display\n", stderr);
    return 0;  // Xlib then ends the program
}

}  // namespace

void install(Display* display) {
    int eventBase = 0;
    if (!XQueryExtension(display, "GLX", &glxOpcode, &eventBase, &glxErrorBase))
        glxOpcode = glxErrorBase = -1;
    XSetErrorHandler(handleError);
    XSetIOErrorHandler(handleLostConnection);
}

bool haveHeldErrors() {
    return !heldErrors.empty();
}

void reportHeldErrors() {
    for (const XErrorEvent& error : heldErrors)
        report(error);
    heldErrors.clear();
}

void settleOpenGl(bool usable) {
    glxErrors = usable ? GlxErrors::Handled : GlxErrors::Dropped;
    if (usable) {
        for (const XErrorEvent& error : heldGlxErrors)
            handle(error);
    }
    heldGlxErrors.clear();
}

void expectMissingWindows() {
    missingWindowsExpected = true;
    heldErrors.clear();
}

std::optional<XWindowAttributes> windowAttributes(Display* display, Window window) {
    XSync(display, False);  // errors of earlier requests are not taken for this one's
    probing = true;
    XWindowAttributes attributes;
    const bool exists = XGetWindowAttributes(display, window, &attributes) != 0;
    probing = false;
    if (!exists)
        return std::nullopt;
    return attributes;
}

}  // namespace xerrors
