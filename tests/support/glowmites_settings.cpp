// Opens the settings dialog exactly as the saver program's configuration run does, without the
// rest of the saver: for the end-to-end tests of the dialog.
#include "platform/dialog.h"
#include "platform/screensaver.h"
#include "saver/resource.h"

int main() {
    RegisterDialogClasses(hMainInstance);
    const INT_PTR result = DialogBoxParamA(hMainInstance, MAKEINTRESOURCEA(IDD_CONFIGURE), nullptr,
                                           ScreenSaverConfigureDialog, 0);
    return result == -1 ? 1 : 0;
}
