#pragma once

// The configuration dialog: its procedure is ScreenSaverConfigureDialog (platform/screensaver.h).

#include "platform/win32_types.h"

// Shows the current Settings, fps and mode weights in the dialog's fields.
void fillDialog(HWND dialog);
// Reads the fields into the Settings, fps and mode weights, then stores them.
void applyDialog(HWND dialog);
