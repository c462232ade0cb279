// The saver window of the screen-saver library: its class, creation, message loop, and the
// default handling that closes a full-screen saver on user input.

#include "platform/win32/saver_window.h"

#include <cstdio>
#include <cstdlib>

#include "platform/screensaver.h"

namespace {

constexpr const char* saverClassName = "WindowsScreenSaverClass";

// Pointer movement within this many pixels of the start position is jitter, not the user.
constexpr LONG pointerTolerance = 4;

// How often the message loop checks, while idle, that a preview's parent still exists and has
// not changed its size.
constexpr DWORD parentCheckMilliseconds = 250;

struct SaverState {
    bool preview = false;
    HWND previewParent = nullptr;
    POINT startCursor{};
    bool closing = false;
};

SaverState state;

bool isInput(UINT message) {
    return (message >= WM_KEYFIRST && message <= WM_KEYLAST) ||
           (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) ||
           (message >= WM_NCMOUSEMOVE && message <= WM_NCXBUTTONDBLCLK);
}

bool isPaint(UINT message) {
    return message == WM_PAINT || message == WM_NCPAINT || message == WM_ERASEBKGND;
}

// System commands that would start another saver, close the window or switch tasks.
bool isSwallowedCommand(WPARAM command) {
    switch (command & 0xFFF0) {
        case SC_SCREENSAVE:
        case SC_CLOSE:
        case SC_NEXTWINDOW:
        case SC_PREVWINDOW:
        case SC_TASKLIST:
            return true;
        default:
            return false;
    }
}

bool cursorHasMoved() {
    POINT now;
    if (!GetCursorPos(&now))
        return false;
    return std::labs(now.x - state.startCursor.x) > pointerTolerance ||
           std::labs(now.y - state.startCursor.y) > pointerTolerance;
}

// The system checks the password itself when the session is resumed, so closing is immediate.
void startClosing(HWND window) {
    if (state.closing)
        return;
    state.closing = true;
    PostMessageA(window, WM_CLOSE, 0, 0);
}

LRESULT CALLBACK saverWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (state.closing) {
        if (isInput(message) || isPaint(message))
            return DefWindowProcA(window, message, wParam, lParam);
        if (message == WM_TIMER)
            return 0;
    }
    if (!state.preview && message == WM_SYSCOMMAND && isSwallowedCommand(wParam))
        return 0;
    // The quit message is posted first, so the loop ends once the saver has cleaned up.
    if (message == WM_DESTROY)
        PostQuitMessage(0);
    return ScreenSaverProc(window, message, wParam, lParam);
}

bool registerSaverClass() {
    WNDCLASSA saverClass{};
    // An own device context: the saver keeps it from creation to destruction for OpenGL.
    saverClass.style = CS_OWNDC | CS_HREDRAW | CS_VREDRAW;
    saverClass.lpfnWndProc = saverWindowProc;
    saverClass.hInstance = hMainInstance;
    saverClass.hCursor = state.preview ? LoadCursorA(nullptr, IDC_ARROW) : nullptr;
    saverClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    saverClass.lpszClassName = saverClassName;
    return RegisterClassA(&saverClass) != 0;
}

HWND createFullScreenWindow() {
    GetCursorPos(&state.startCursor);
    const int left = GetSystemMetrics(SM_XVIRTUALSCREEN);
    const int top = GetSystemMetrics(SM_YVIRTUALSCREEN);
    const int width = GetSystemMetrics(SM_CXVIRTUALSCREEN);
    const int height = GetSystemMetrics(SM_CYVIRTUALSCREEN);
    HWND window =
        CreateWindowExA(WS_EX_TOPMOST, saverClassName, szAppName, WS_POPUP | WS_VISIBLE, left, top,
                        width, height, nullptr, nullptr, hMainInstance, nullptr);
    if (window) {
        ShowCursor(FALSE);
        SetForegroundWindow(window);
    }
    return window;
}

HWND createPreviewWindow(HWND parent) {
    RECT client;
    if (!GetClientRect(parent, &client))
        return nullptr;
    return CreateWindowExA(0, saverClassName, szAppName, WS_CHILD | WS_VISIBLE, 0, 0, client.right,
                           client.bottom, parent, nullptr, hMainInstance, nullptr);
}

// A preview fills its parent's client area, which the parent's owner may resize at any time.
// The parent's WM_SIZE goes to the parent's own process, so the sizes are compared instead.
void fillPreviewParent(HWND window) {
    RECT parent, own;
    if (GetClientRect(state.previewParent, &parent) && GetClientRect(window, &own) &&
        (parent.right != own.right || parent.bottom != own.bottom))
        SetWindowPos(window, nullptr, 0, 0, parent.right, parent.bottom,
                     SWP_NOZORDER | SWP_NOACTIVATE);
}

// Dispatches messages until the quit message. While idle it makes sure a preview's parent is
// still there, since a parent whose process died may vanish without destroying the child
// properly, and that the preview still fills it.
int runMessageLoop(HWND window) {
    MSG message;
    for (;;) {
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT)
                return static_cast<int>(message.wParam);
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        if (state.preview && !IsWindow(state.previewParent)) {
            if (IsWindow(window)) {
                DestroyWindow(window);
                continue;
            }
            return 0;
        }
        if (state.preview)
            fillPreviewParent(window);
        MsgWaitForMultipleObjects(0, nullptr, FALSE, parentCheckMilliseconds, QS_ALLINPUT);
    }
}

}  // namespace

LRESULT WINAPI DefScreenSaverProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!state.preview && !state.closing) {
        switch (message) {
            case WM_SETCURSOR:
                SetCursor(nullptr);
                return TRUE;
            case WM_KEYDOWN:
            case WM_SYSKEYDOWN:
            case WM_LBUTTONDOWN:
            case WM_MBUTTONDOWN:
            case WM_RBUTTONDOWN:
            case WM_XBUTTONDOWN:
                startClosing(window);
                return 0;
            case WM_MOUSEMOVE:
                if (cursorHasMoved())
                    startClosing(window);
                return 0;
            case WM_ACTIVATEAPP:
                if (!wParam && cursorHasMoved())
                    startClosing(window);
                break;
            case WM_ACTIVATE:
                if (LOWORD(wParam) == WA_INACTIVE && cursorHasMoved())
                    startClosing(window);
                break;
            default:
                break;
        }
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

int runSaverWindow(HWND previewParent) {
    state.preview = previewParent != nullptr;
    state.previewParent = previewParent;
    if (state.preview && !IsWindow(previewParent)) {
        std::fprintf(stderr, "glowmites: the preview window %p does not exist\n",
                     static_cast<void*>(previewParent));
        return 1;
    }
    if (!registerSaverClass()) {
        std::fprintf(stderr, "glowmites: cannot register the saver window class (error %lu)\n",
                     GetLastError());
        return 1;
    }
    HWND window = state.preview ? createPreviewWindow(previewParent) : createFullScreenWindow();
    if (!window) {
        std::fprintf(stderr, "glowmites: cannot create the saver window (error %lu)\n",
                     GetLastError());
        return 1;
    }
    return runMessageLoop(window);
}
