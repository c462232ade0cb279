#pragma once

// The screen-saver command line, as the system and the display settings pass it.

#include <cstdint>
#include <string>
#include <string_view>

enum class SaverRun { Settings, FullScreen, Preview, ChangePassword, Invalid };

struct SaverCommandLine {
    SaverRun run = SaverRun::Settings;
    // Preview: the window to draw in (never 0). Settings: the dialog's owner, 0 for none.
    std::uintptr_t window = 0;
    // Invalid: what is wrong, for the user.
    std::string error;
};

// Parses the arguments after the program name: "/s" (full screen), "/p HWND" or "/p:HWND"
// (preview in that window), "/c" or "/c:HWND" (settings, owned by that window), "/a" (password
// change); letters in either case, after '/' or '-'; window handles in decimal. No arguments
// open the settings. Anything else is Invalid.
SaverCommandLine parseSaverCommandLine(std::string_view arguments);

// A short description of the accepted forms, for error messages.
extern const char* const saverUsage;
