// The settings dialog's own control: the live preview pane.
#include "platform/dialog.h"
#include "platform/screensaver.h"
#include "saver/preview_pane.h"

BOOL WINAPI RegisterDialogClasses(HINSTANCE instance) {
    WNDCLASSA paneClass{};
    // A window of its own device context, as an OpenGL window needs.
    paneClass.style = CS_OWNDC;
    paneClass.lpfnWndProc = PreviewPaneProc;
    paneClass.hInstance = instance;
    paneClass.lpszClassName = previewPaneClass;
    return RegisterClassA(&paneClass) != 0;
}
