#pragma once

// What the command line asks of the program: the Windows screen-saver letters (/s, /p ID,
// /c, /a, with / or - and either case), or options in any order as XScreenSaver runs its
// savers (-root, -window-id ID, -window, with one dash or two), the settings for this run
// (-minbaits N ...) and the program's own commands (--help, --version,
// --add-to-xscreensaver, -idle [-timeout SECONDS] [-lock-command CMD [-lock-after SECONDS]]).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

enum class RunMode {
    Configure,          // /c, or no argument: the settings dialog
    ChangePassword,     // /a: the system's business, not the saver's
    FullScreen,         // /s
    Preview,            // /p ID: a child filling the window ID
    Root,               // -root: $XSCREENSAVER_WINDOW, or the root window
    HostWindow,         // -window-id ID, also after -root
    OwnWindow,          // -window, or only settings: a window of the saver's own
    Help,               // --help, -h: the usage
    Version,            // --version
    AddToXScreenSaver,  // --add-to-xscreensaver: list the saver in ~/.xscreensaver
    Idle,               // -idle: run the saver full screen whenever the session is idle
};

// The layer-shell layer a Wayland saver draws on.
enum class ShellLayer {
    Overlay,     // above everything, taking the keyboard: the saver proper
    Background,  // below everything, input left alone: a lock screen's backdrop
};

// How long the session must be idle before -idle starts the saver, and the longest it may be
// asked to wait (its milliseconds fit in a signed 32-bit count).
inline constexpr int defaultIdleTimeoutSeconds = 600;
inline constexpr int longestIdleTimeoutSeconds = 2147483;

struct Invocation {
    RunMode mode = RunMode::Configure;
    // Preview and HostWindow: the X window to draw in. Configure and ChangePassword: the
    // window the dialog belongs to, or 0 when none was given.
    unsigned long window = 0;
    // Registry values that stand in for the stored ones in this run: name, stored integer.
    std::vector<std::pair<std::string, std::int32_t>> settings;
    std::string display;                     // -display NAME; empty: $DISPLAY
    bool wayland = false;                    // -wayland, or -layer: draw on the Wayland compositor
    ShellLayer layer = ShellLayer::Overlay;  // -layer NAME
    int idleTimeoutSeconds = defaultIdleTimeoutSeconds;  // -timeout SECONDS, with -idle
    std::string lockCommand;   // -lock-command CMD, with -idle: a shell command that locks
    int lockAfterSeconds = 0;  // -lock-after SECONDS: lock once a saver has shown that long

    friend bool operator==(const Invocation&, const Invocation&) = default;
};

struct ParsedCommandLine {
    std::optional<Invocation> invocation;
    std::string error;  // why there is no invocation, one line naming the argument
};

// `args` are the arguments after the program name.
ParsedCommandLine parseCommandLine(const std::vector<std::string_view>& args);

// The name of an option written with one dash or two ("-root", "--root": "root"); nothing for
// a word that is no option.
std::optional<std::string_view> optionName(std::string_view arg);

// An X window id in decimal, as Windows passes window handles, or in hexadecimal after 0x;
// nothing for 0, for anything that is not such a number, or for ids above 32 bits.
std::optional<unsigned long> parseWindowId(std::string_view text);

// The usage, every option included.
std::string usageText();
