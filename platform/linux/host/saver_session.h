#pragma once

// What the default window procedure knows of the saver run, whichever host runs it.

#include "platform/linux/host/input_policy.h"

struct SaverSession {
    InputPolicy policy = InputPolicy::IgnoreInput;
    // Where the pointer was when the run began: motion is measured from here.
    CursorPosition cursorAtStart;
    bool closeRequested = false;
};

// The run's session, which DefScreenSaverProc reads and updates.
extern SaverSession saverSession;

// The size of the window of the saver's own (-window), whichever host opens it.
inline constexpr unsigned ownWindowWidth = 800;
inline constexpr unsigned ownWindowHeight = 600;
