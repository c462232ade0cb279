// The settings dialog uses only the standard control classes, so there is nothing to register.
#include "platform/screensaver.h"

BOOL WINAPI RegisterDialogClasses(HINSTANCE) {
    return TRUE;
}
