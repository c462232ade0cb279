#pragma once

// The screen-saver library's interface: it owns the program entry and the command line, creates
// the saver window and runs its messages through ScreenSaverProc, and shows the settings dialog
// with ScreenSaverConfigureDialog. The saver's own code provides the three callbacks below.
// MinGW ships no usable library, and Linux none at all, so platform/ provides one for each.

#include "platform/win32_types.h"

// Provided by the saver.
LRESULT WINAPI ScreenSaverProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL WINAPI ScreenSaverConfigureDialog(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL WINAPI RegisterDialogClasses(HINSTANCE instance);

// Provided by the library.
LRESULT WINAPI DefScreenSaverProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
extern HINSTANCE hMainInstance;
inline constexpr int appNameSize = 40;
extern char szAppName[appNameSize];
