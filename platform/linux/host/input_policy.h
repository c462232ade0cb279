#pragma once

// Which input ends the saver, by the way it runs.

#include "platform/win32_types.h"

enum class InputPolicy {
    CloseOnAnyInput,  // full screen: a key, a button, or the mouse moved from where it was
    CloseOnKey,       // a window of its own, which also closes through the window manager
    IgnoreInput,      // preview or a host's window: the host decides when it ends
};

// Mouse movement within this many pixels of the starting point, on either axis, is jitter.
inline constexpr int cursorJitterPixels = 4;

struct CursorPosition {
    int x = 0;
    int y = 0;
};

// Packs a client position into a mouse message's lParam, and unpacks it.
LPARAM positionParam(int x, int y);
CursorPosition positionOf(LPARAM lParam);

// Whether `message` ends the saver, the cursor having been at `start` when it began.
bool inputEndsSaver(InputPolicy policy, UINT message, LPARAM lParam, CursorPosition start);
