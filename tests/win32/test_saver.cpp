// A saver for testing the screen-saver library on its own: it clears its window to a fixed
// colour with OpenGL on every timer tick and reports on stdout what the library hands it, so the
// tests can check the window, the message flow and the settings dialog without the real saver.

#include <GL/gl.h>
#include <windows.h>

#include <cstdio>

#include "platform/screensaver.h"

namespace {

// Set by RegisterDialogClasses and reported when the dialog opens, which shows whether the library
// called the two in that order.
bool dialogClassesRegistered = false;
// Both handles are acquired in WM_CREATE and kept until WM_DESTROY; paint() draws through them on
// each tick.
HDC windowDC = nullptr;
HGLRC glContext = nullptr;

// The flush lets a test that reads redirected output see each line at once. The values go to
// printf unchecked, so their types must match the format.
void report(const char* format, auto... values) {
    std::printf(format, values...);
    std::printf("\n");
    std::fflush(stdout);
}

void reportCreation(HWND window) {
    RECT frame;
    GetWindowRect(window, &frame);
    const LONG_PTR style = GetWindowLongPtrA(window, GWL_STYLE);
    const LONG_PTR exStyle = GetWindowLongPtrA(window, GWL_EXSTYLE);
    char className[64] = "";
    GetClassNameA(window, className, sizeof className);
    // The last two rect numbers are width and height, not the right and bottom edges.
    report("create class=%s rect=%ld,%ld,%ld,%ld child=%d popup=%d topmost=%d", className,
           frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top,
           (style & WS_CHILD) != 0, (style & WS_POPUP) != 0, (exStyle & WS_EX_TOPMOST) != 0);
}

void createContext(HWND window) {
    PIXELFORMATDESCRIPTOR format{};
    format.nSize = sizeof format;
    format.nVersion = 1;
    format.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    format.iPixelType = PFD_TYPE_RGBA;
    format.cColorBits = 24;
    windowDC = GetDC(window);
    // The pixel format has to be set before wglCreateContext, which builds the context for the
    // format of this DC.
    SetPixelFormat(windowDC, ChoosePixelFormat(windowDC, &format), &format);
    glContext = wglCreateContext(windowDC);
    wglMakeCurrent(windowDC, glContext);
}

void releaseContext(HWND window) {
    // The context is made non-current before it is deleted, and the DC is given back last because
    // the context was drawing to it.
    wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(glContext);
    ReleaseDC(window, windowDC);
}

// Orange, so that the tests can tell the saver's pixels from anything else on the screen.
void paint() {
    glClearColor(1.0f, 0.625f, 0.125f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glFinish();
    SwapBuffers(windowDC);
}

}  // namespace

// Creation, timer and destruction are handled here in full; size and system commands are only
// reported and then go on to DefScreenSaverProc, so the library's own handling stays under test.
LRESULT WINAPI ScreenSaverProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    static int ticks = 0;
    switch (message) {
        case WM_CREATE:
            reportCreation(window);
            createContext(window);
            SetTimer(window, 1, 50, nullptr);
            return 0;
        case WM_TIMER:
            // Only the first tick is reported, as proof that timer messages arrive; the later ones
            // just repaint, about every 50 ms.
            if (ticks++ == 0)
                report("first-timer");
            paint();
            return 0;
        case WM_SIZE:
            report("size %u %u", LOWORD(lParam), HIWORD(lParam));
            break;
        case WM_SYSCOMMAND:
            // Windows uses the low four bits of the command internally, so they are masked off:
            // 0xF142 is reported as 0xf140.
            report("syscommand 0x%llx", static_cast<unsigned long long>(wParam & 0xFFF0));
            break;
        case WM_DESTROY: {
            KillTimer(window, 1);
            releaseContext(window);
            MSG quit;
            // PM_NOREMOVE leaves a queued WM_QUIT for the message loop; the line only tells
            // whether one was waiting when the window was destroyed.
            report("destroy quit-posted=%d",
                   PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE) ? 1 : 0);
            return 0;
        }
        default:
            break;
    }
    return DefScreenSaverProc(window, message, wParam, lParam);
}

BOOL WINAPI RegisterDialogClasses(HINSTANCE) {
    dialogClassesRegistered = true;
    return TRUE;
}

BOOL WINAPI ScreenSaverConfigureDialog(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG:
            // A dialog without an owner is reported as owner=0.
            report("dialog owner=%llu classes-registered=%d name=%s",
                   reinterpret_cast<unsigned long long>(GetWindow(dialog, GW_OWNER)),
                   dialogClassesRegistered ? 1 : 0, szAppName);
            return TRUE;
        case WM_COMMAND:
            // The whole wParam is compared, including the notification code in its high word. A
            // button click has code 0 there, so it equals the plain ID.
            if (wParam == IDOK || wParam == IDCANCEL) {
                report("dialog end %d", static_cast<int>(wParam));
                EndDialog(dialog, static_cast<INT_PTR>(wParam));
                return TRUE;
            }
            return FALSE;
        default:
            return FALSE;
    }
}
