#pragma once

// Reads the subset of the resource-script language the saver's resources use: #include,
// object-like #define and #pragma once; LANGUAGE; STRINGTABLE; DIALOG with STYLE, EXSTYLE,
// CAPTION and FONT; CONTROL statements; numbers combined with |, + and unary - and ~; the Win32
// style and identifier names of platform/dialog.h. Memory flags (MOVEABLE, PURE, ...) are
// accepted and ignored, so the script windres writes back from a compiled resource reads too.

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/linux/dialog/dialog_template.h"

// What is wrong and where, as "file:line: message".
class ResourceScriptError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// `sourceName` names the text in messages and is where quoted includes are looked for first,
// then in `includeDirs`. Angle-bracket includes name the system headers whose names are built
// in, and are skipped. Throws ResourceScriptError.
ResourceScript parseResourceScript(std::string_view text, const std::string& sourceName,
                                   const std::vector<std::string>& includeDirs);
ResourceScript readResourceScript(const std::string& path,
                                  const std::vector<std::string>& includeDirs);
