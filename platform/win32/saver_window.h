#pragma once

#include <windows.h>

// Runs the saver window until it is closed and returns the process exit status: full screen
// over every monitor when `previewParent` is null, otherwise as a child filling that window.
int runSaverWindow(HWND previewParent);
