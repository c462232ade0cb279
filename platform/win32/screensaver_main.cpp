// The program entry of the screen-saver library: reads the command line and runs the saver
// full screen, in a preview window, or the settings dialog.

#include <windows.h>

#include <cstdint>
#include <cstdio>

#include "platform/screensaver.h"
#include "platform/win32/command_line.h"
#include "platform/win32/saver_window.h"

HINSTANCE hMainInstance = nullptr;
char szAppName[appNameSize] = "";

namespace {

constexpr int descriptionStringId = 1;
constexpr int settingsDialogId = 2003;

// The dialog manager expects a pointer-sized result; the saver's dialog procedure returns BOOL.
INT_PTR CALLBACK settingsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    return ScreenSaverConfigureDialog(dialog, message, wParam, lParam);
}

int runSettingsDialog(HWND owner) {
    if (!RegisterDialogClasses(hMainInstance)) {
        std::fprintf(stderr,
                     "glowmites: the settings dialog's window classes could not be "
                     "registered\n");
        return 1;
    }
    if (DialogBoxParamA(hMainInstance, MAKEINTRESOURCEA(settingsDialogId), owner,
                        settingsDialogProc, 0) == -1) {
        std::fprintf(stderr, "glowmites: cannot open the settings dialog (error %lu)\n",
                     GetLastError());
        return 1;
    }
    return 0;
}

HWND toWindow(std::uintptr_t handle) {
    return reinterpret_cast<HWND>(handle);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR arguments, int) {
    hMainInstance = instance;
    LoadStringA(instance, descriptionStringId, szAppName, appNameSize);
    const SaverCommandLine command = parseSaverCommandLine(arguments ? arguments : "");
    switch (command.run) {
        case SaverRun::Settings:
            return runSettingsDialog(toWindow(command.window));
        case SaverRun::FullScreen:
            return runSaverWindow(nullptr);
        case SaverRun::Preview:
            return runSaverWindow(toWindow(command.window));
        case SaverRun::ChangePassword:
            // Current Windows keeps the password with the user account: nothing to do.
            return 0;
        case SaverRun::Invalid:
            break;
    }
    std::fprintf(stderr, "glowmites: %s\n%s\n", command.error.c_str(), saverUsage);
    return 2;
}
