#pragma once

// The settings dialog's live preview: a control of its own window class that runs the World at
// the pane's size with the values the dialog's fields hold now, before they are stored. It
// reads the fields a few times a second: values the World takes while running change the
// running scene; new counts or a new frame rate start it afresh. While a field holds nothing
// it accepts, the scene keeps the last values it could read and the status line below the pane
// names the field. Nothing is drawn while the pane or its dialog is hidden or minimised.

#include <cstdint>

#include "platform/win32_types.h"

// The pane's window class, as the dialog template names it.
inline constexpr const char* previewPaneClass = "GlowmitesPreview";

LRESULT WINAPI PreviewPaneProc(HWND pane, UINT message, WPARAM wParam, LPARAM lParam);

struct Settings;

// The settings the pane's scene runs with now.
const Settings& previewSettings();
// Frames the pane has drawn since the dialog opened: a sign of life to wait for.
std::uint64_t previewFramesDrawn();
