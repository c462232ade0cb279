#pragma once

// The current user's XScreenSaver preferences file, ~/.xscreensaver: where it is, reading it,
// and replacing it unless it is read-only.

#include <string>

#include "platform/linux/registry/registry_file_io.h"

// "$HOME/.xscreensaver", or empty when HOME does not name an absolute folder.
std::string xscreensaverFilePath();

struct XScreenSaverFile {
    FileContents contents;
    std::string problem;  // why the file cannot be used (unreadable, too large); empty when it can
};

XScreenSaverFile readXScreenSaverFile(const std::string& path);

// Replaces the file with `text` atomically, keeping its mode; refuses a file that is read-only
// (no write permission for the user, or no write bit at all, which even root leaves alone).
// Returns an empty string on success, else why not.
std::string replaceXScreenSaverFile(const std::string& path, const std::string& text);
