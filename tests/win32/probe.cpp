// A Windows helper for the Wine tests of the saver.
//
//   probe host SAVER OPTION   opens a window "Saver Host", runs SAVER OPTION<handle> (OPTION as
//                             "/p " or "/c:"), prints "host HANDLE X Y WIDTH HEIGHT" (the client
//                             area on the screen), then "saver-exit CODE window-open=0|1" when
//                             the saver ends. A line "close" on stdin destroys the window first;
//                             "resize WIDTH HEIGHT" gives its client area that size and prints
//                             "resized X Y WIDTH HEIGHT".
//   probe syscommand CODE     sends WM_SYSCOMMAND CODE to the saver window; exit 1 if none.
//   probe controls TITLE      prints "control ID FOCUSED TEXT" for every control of the
//                             top-level window titled TITLE, in order; exit 1 if there is none.
//   probe clipboard TEXT      puts TEXT on the clipboard, for a paste; exit 1 if it cannot.
//   probe point TITLE ID      prints "point X Y", the centre on the screen of control ID of
//                             the window titled TITLE; exit 1 if there is none.
//   probe tooltips            prints "tooltip TEXT" for every tooltip on the screen.

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr DWORD saverExitWaitMilliseconds = 10000;
constexpr UINT closeRequest = WM_APP + 1;
constexpr UINT resizeRequest = WM_APP + 2;  // wParam the client width, lParam the height

void report(const char* line) {
    std::fputs(line, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// The client area's place on the screen and its size, as "PREFIX X Y WIDTH HEIGHT".
void reportClientArea(const char* prefix, HWND window) {
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    RECT client;
    GetClientRect(window, &client);
    char line[128];
    std::snprintf(line, sizeof line, "%s %ld %ld %ld %ld", prefix, origin.x, origin.y, client.right,
                  client.bottom);
    report(line);
}

DWORD WINAPI readRequests(void* window) {
    char line[64];
    while (std::fgets(line, sizeof line, stdin)) {
        long width = 0, height = 0;
        if (std::strncmp(line, "close", 5) == 0)
            PostMessageA(static_cast<HWND>(window), closeRequest, 0, 0);
        else if (std::sscanf(line, "resize %ld %ld", &width, &height) == 2)
            PostMessageA(static_cast<HWND>(window), resizeRequest, width, height);
    }
    return 0;
}

LRESULT CALLBACK hostWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == closeRequest) {
        DestroyWindow(window);
        return 0;
    }
    if (message == resizeRequest) {
        RECT frame{0, 0, static_cast<LONG>(wParam), static_cast<LONG>(lParam)};
        AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, FALSE);
        SetWindowPos(window, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                     SWP_NOMOVE | SWP_NOZORDER);
        reportClientArea("resized", window);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

HWND createHostWindow() {
    WNDCLASSA hostClass{};
    hostClass.lpfnWndProc = hostWindowProc;
    hostClass.hInstance = GetModuleHandleA(nullptr);
    hostClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    hostClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    hostClass.lpszClassName = "GlowmitesSaverHost";
    RegisterClassA(&hostClass);
    RECT frame{0, 0, 320, 240};
    AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, FALSE);
    HWND window = CreateWindowExA(0, hostClass.lpszClassName, "Saver Host",
                                  WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_VISIBLE, 100, 100,
                                  frame.right - frame.left, frame.bottom - frame.top, nullptr,
                                  nullptr, hostClass.hInstance, nullptr);
    UpdateWindow(window);
    return window;
}

bool startSaver(const char* saver, const std::string& option, HWND window,
                PROCESS_INFORMATION& process) {
    std::string commandLine = std::string("\"") + saver + "\" " + option +
                              std::to_string(reinterpret_cast<unsigned long long>(window));
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nullptr;
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    return CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                          &startup, &process);
}

void reportExit(HANDLE saver, bool windowOpen) {
    DWORD code = 0;
    GetExitCodeProcess(saver, &code);
    char line[64];
    std::snprintf(line, sizeof line, "saver-exit %lu window-open=%d", code, windowOpen ? 1 : 0);
    report(line);
}

int host(const char* saver, const std::string& option) {
    HWND window = createHostWindow();
    PROCESS_INFORMATION process{};
    if (!window || !startSaver(saver, option, window, process)) {
        std::fprintf(stderr, "probe: cannot start %s (error %lu)\n", saver, GetLastError());
        return 1;
    }
    const std::string prefix =
        "host " + std::to_string(reinterpret_cast<unsigned long long>(window));
    reportClientArea(prefix.c_str(), window);
    CreateThread(nullptr, 0, readRequests, window, 0, nullptr);

    for (;;) {
        const DWORD woken =
            MsgWaitForMultipleObjects(1, &process.hProcess, FALSE, INFINITE, QS_ALLINPUT);
        if (woken == WAIT_OBJECT_0) {
            reportExit(process.hProcess, IsWindow(window));
            return 0;
        }
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        if (!IsWindow(window))
            break;
    }
    if (WaitForSingleObject(process.hProcess, saverExitWaitMilliseconds) != WAIT_OBJECT_0) {
        report("saver-still-running");
        TerminateProcess(process.hProcess, 99);
        return 1;
    }
    reportExit(process.hProcess, false);
    return 0;
}

int sendSystemCommand(const char* code) {
    HWND saver = FindWindowA("WindowsScreenSaverClass", nullptr);
    if (!saver) {
        std::fprintf(stderr, "probe: no saver window\n");
        return 1;
    }
    SendMessageA(saver, WM_SYSCOMMAND, std::strtoul(code, nullptr, 0), 0);
    return 0;
}

int printControls(const char* title) {
    HWND window = FindWindowA(nullptr, title);
    if (!window) {
        std::fprintf(stderr, "probe: no window titled \"%s\"\n", title);
        return 1;
    }
    GUITHREADINFO thread{};
    thread.cbSize = sizeof thread;
    GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &thread);
    for (HWND control = GetWindow(window, GW_CHILD); control;
         control = GetWindow(control, GW_HWNDNEXT)) {
        // WM_GETTEXT, unlike GetWindowText, reads the controls of another process.
        char text[512] = "";
        SendMessageA(control, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
        std::printf("control %d %d %s\n", GetDlgCtrlID(control), control == thread.hwndFocus, text);
    }
    std::fflush(stdout);
    return 0;
}

int printPoint(const char* title, const char* id) {
    HWND window = FindWindowA(nullptr, title);
    HWND control = window ? GetDlgItem(window, std::atoi(id)) : nullptr;
    if (!control) {
        std::fprintf(stderr, "probe: no control %s in a window titled \"%s\"\n", id, title);
        return 1;
    }
    RECT r;
    GetWindowRect(control, &r);
    std::printf("point %ld %ld\n", (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    std::fflush(stdout);
    return 0;
}

BOOL CALLBACK printTooltip(HWND window, LPARAM) {
    char className[64] = "";
    GetClassNameA(window, className, sizeof className);
    if (lstrcmpiA(className, "tooltips_class32") == 0 && IsWindowVisible(window)) {
        char text[512] = "";
        SendMessageA(window, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
        std::printf("tooltip %s\n", text);
    }
    return TRUE;
}

int printTooltips() {
    EnumWindows(printTooltip, 0);
    std::fflush(stdout);
    return 0;
}

int setClipboard(const char* text) {
    const std::size_t size = std::strlen(text) + 1;
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, size);
    if (!memory || !OpenClipboard(nullptr)) {
        std::fprintf(stderr, "probe: cannot open the clipboard (error %lu)\n", GetLastError());
        return 1;
    }
    std::memcpy(GlobalLock(memory), text, size);
    GlobalUnlock(memory);
    EmptyClipboard();
    const bool set = SetClipboardData(CF_TEXT, memory) != nullptr;
    CloseClipboard();
    if (!set)
        std::fprintf(stderr, "probe: cannot set the clipboard (error %lu)\n", GetLastError());
    return set ? 0 : 1;
}

// Where control `id` of the window titled `title` is on the screen: "rect X Y WIDTH HEIGHT" of
// its client area.
int printControlRect(const char* title, const char* id) {
    HWND window = FindWindowA(nullptr, title);
    HWND control = window ? GetDlgItem(window, std::atoi(id)) : nullptr;
    if (!control) {
        std::fprintf(stderr, "probe: no control %s in a window titled \"%s\"\n", id, title);
        return 1;
    }
    RECT client{};
    GetClientRect(control, &client);
    POINT origin{0, 0};
    ClientToScreen(control, &origin);
    std::printf("rect %ld %ld %ld %ld\n", origin.x, origin.y, client.right, client.bottom);
    std::fflush(stdout);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "host") == 0)
        return host(argv[2], argv[3]);
    if (argc == 3 && std::strcmp(argv[1], "syscommand") == 0)
        return sendSystemCommand(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "controls") == 0)
        return printControls(argv[2]);
    if (argc == 4 && std::strcmp(argv[1], "rect") == 0)
        return printControlRect(argv[2], argv[3]);
    if (argc == 3 && std::strcmp(argv[1], "clipboard") == 0)
        return setClipboard(argv[2]);
    if (argc == 4 && std::strcmp(argv[1], "point") == 0)
        return printPoint(argv[2], argv[3]);
    if (argc == 2 && std::strcmp(argv[1], "tooltips") == 0)
        return printTooltips();
    std::fprintf(
        stderr,
        "usage: probe host SAVER OPTION | probe syscommand CODE | probe controls TITLE | "
        "probe clipboard TEXT | probe point TITLE ID | probe rect TITLE ID | probe tooltips\n");
    return 2;
}
