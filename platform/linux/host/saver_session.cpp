/*
 * Holds the session shared with the host and records in it that a message asked to close; the
 * procedure sets closeRequested but neither clears it nor destroys a window.
 */
#include "platform/linux/host/saver_session.h"

#include "platform/screensaver.h"

SaverSession saverSession;

LRESULT WINAPI DefScreenSaverProc(HWND, UINT message, WPARAM, LPARAM lParam) {
    if (message == WM_CLOSE ||
        inputEndsSaver(saverSession.policy, message, lParam, saverSession.cursorAtStart))
        saverSession.closeRequested = true;
    return 0;
}
