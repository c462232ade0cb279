// The screen-saver library's globals: the program's instance and its name, which the settings
// dialog loads from the string resources.
#include "platform/screensaver.h"

HINSTANCE hMainInstance = nullptr;
char szAppName[appNameSize] = "";
