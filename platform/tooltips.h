#pragma once

// Tooltips for a dialog's controls: on Windows a tooltip control of the common controls, owned
// by the dialog; on Linux the GTK widget's own tooltip.

#include <string>

#include "platform/win32_types.h"

// Shows `text` beside control `id` of `dialog` while the pointer rests on it; nothing happens
// when the dialog has no such control.
void setControlTooltip(HWND dialog, int id, const std::string& text);
