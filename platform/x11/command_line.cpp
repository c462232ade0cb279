/*
 * Turns the program's arguments into one run mode with an optional window id, or into an error
 * text for the caller to print. parseCommandLine answers an empty list itself, then tries the dash
 * words such as -root, and after that reads a single letter with its window. Both paths take
 * window ids through parseWindowId and build their answer with success or failure, so a result
 * carries either an invocation or a message.
 */
#include "platform/x11/command_line.h"

#include <cctype>
#include <cstdint>

const char usageText[] =
    "usage: glowmites [/s | /p WINDOW | /c[:WINDOW] | /a]\n"
    "       glowmites -root | -window-id WINDOW | -window\n"
    "  /s              full screen; a key, a mouse button or moving the mouse ends it\n"
    "  /p WINDOW       preview inside the X window WINDOW\n"
    "  /c, no option   the settings dialog\n"
    "  /a              password change (the system's, not the saver's)\n"
    "  -root           draw on the window in $XSCREENSAVER_WINDOW, else on the root window\n"
    "  -window-id ID   draw on the X window ID\n"
    "  -window         draw in a window of its own; a key or closing the window ends it\n"
    "Letters may follow / or - in either case; a window follows as /p:ID or /p ID, in\n"
    "decimal or 0x hexadecimal.\n";

namespace {

ParsedCommandLine failure(std::string error) {
    return {std::nullopt, std::move(error)};
}

ParsedCommandLine success(RunMode mode, unsigned long window = 0) {
    return {Invocation{mode, window}, {}};
}

// Strips one or two leading dashes and compares what is left; a slash form such as /root is no
// match. Two dashes are tested first, because --root also starts with one dash and would be left
// as -root.
bool isLongOption(std::string_view arg, std::string_view name) {
    if (arg.starts_with("--"))
        arg.remove_prefix(2);
    else if (arg.starts_with("-"))
        arg.remove_prefix(1);
    else
        return false;
    return arg == name;
}

// -root, -window-id ID, -window (also with two dashes); nothing when args[0] is none of them.
std::optional<ParsedCommandLine> parseXScreenSaverOptions(
    const std::vector<std::string_view>& args) {
    // Read unchecked: parseCommandLine has already answered the empty list.
    const std::string_view option = args[0];
    if (isLongOption(option, "root") || isLongOption(option, "window")) {
        if (args.size() > 1)
            return failure("unexpected argument \"" + std::string(args[1]) + "\"");
        return success(isLongOption(option, "root") ? RunMode::Root : RunMode::OwnWindow);
    }
    if (isLongOption(option, "window-id")) {
        if (args.size() < 2)
            return failure("-window-id needs a window id");
        if (args.size() > 2)
            return failure("unexpected argument \"" + std::string(args[2]) + "\"");
        const auto window = parseWindowId(args[1]);
        if (!window)
            return failure("\"" + std::string(args[1]) + "\" is not a window id");
        return success(RunMode::HostWindow, *window);
    }
    return std::nullopt;
}

}  // namespace

// Accepts only decimal digits, or hexadecimal ones after 0x, with no sign or blank. Zero is
// refused, so a window of 0 in an invocation means that none was given.
std::optional<unsigned long> parseWindowId(std::string_view text) {
    int base = 10;
    if (text.starts_with("0x") || text.starts_with("0X")) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty())
        return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        int digit;
        if (std::isdigit(u))
            digit = c - '0';
        else if (base == 16 && std::isxdigit(u))
            digit = std::tolower(u) - 'a' + 10;
        else
            return std::nullopt;
        value = value * base + digit;
        // Checked after each digit, so value fits 32 bits before the next step and the 64-bit
        // product cannot overflow. For 0x1F it goes 0, 1, then 1 * 16 + 15 = 31.
        if (value > UINT32_MAX)
            return std::nullopt;
    }
    if (value == 0)
        return std::nullopt;
    return static_cast<unsigned long>(value);
}

ParsedCommandLine parseCommandLine(const std::vector<std::string_view>& args) {
    if (args.empty())
        return success(RunMode::Configure);
    // Must come before the letter forms, which would take -root as the letter r followed by oot
    // and refuse it.
    if (auto parsed = parseXScreenSaverOptions(args))
        return *parsed;

    const std::string_view first = args[0];
    if (first.size() < 2 || (first[0] != '/' && first[0] != '-'))
        return failure("unknown argument \"" + std::string(first) + "\"");
    const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(first[1])));
    std::string_view rest = first.substr(2);

    // The window that goes with the letter: after a colon, or as the next argument.
    std::optional<std::string_view> windowText;
    // Counts the arguments consumed; one beyond that is an error. /p:12 uses one and /p 12 uses
    // two, while s leaves the next argument alone, so /s 12 fails as unexpected.
    std::size_t used = 1;
    if (rest.starts_with(":")) {
        windowText = rest.substr(1);
        rest = {};
    } else if (rest.empty() && args.size() > 1 && letter != 's') {
        windowText = args[1];
        used = 2;
    }
    // Text joined to the letter without a colon, as in /p12, is refused.
    if (!rest.empty())
        return failure("unknown option \"" + std::string(first) + "\"");
    if (args.size() > used)
        return failure("unexpected argument \"" + std::string(args[used]) + "\"");

    unsigned long window = 0;
    // /c: with nothing after the colon still has a window text, an empty one, and fails here.
    if (windowText) {
        const auto parsed = parseWindowId(*windowText);
        if (!parsed)
            return failure("\"" + std::string(*windowText) + "\" is not a window id");
        window = *parsed;
    }
    switch (letter) {
        case 's':
            if (windowText)
                return failure("/s takes no window");
            return success(RunMode::FullScreen);
        case 'p':
            if (!windowText)
                return failure("/p needs the id of the window to preview in");
            return success(RunMode::Preview, window);
        case 'c':
            return success(RunMode::Configure, window);
        case 'a':
            return success(RunMode::ChangePassword, window);
        default:
            return failure("unknown option \"" + std::string(first) + "\"");
    }
}
