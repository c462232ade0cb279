#pragma once

// Dialog templates and string resources as the Linux dialog manager uses them: the saver's
// resource script read into tables at build time.

#include <string>
#include <vector>

#include "platform/win32_types.h"

struct DialogControl {
    std::string text;
    int id = 0;
    std::string className;  // "Static", "Edit" or "Button", in any case
    DWORD style = 0;
    int x = 0, y = 0, width = 0, height = 0;  // dialog units
};

struct DialogTemplate {
    int id = 0;
    WORD language = 0;
    int x = 0, y = 0, width = 0, height = 0;  // dialog units
    DWORD style = 0;
    std::string caption;
    int fontPointSize = 0;
    std::string fontName;
    std::vector<DialogControl> controls;  // template order, which is also the tab order
};

struct StringResource {
    int id = 0;
    WORD language = 0;
    std::string text;
};

struct ResourceScript {
    std::vector<DialogTemplate> dialogs;
    std::vector<StringResource> strings;
};

// The saver's own resources, compiled from saver/glowmites.rc.
const ResourceScript& saverResources();
