/*
 * Turns the argument list into an Invocation or a one-line error and changes nothing else.
 * parseCommandLine is the way in: no arguments mean the settings dialog, a first word in the
 * Windows style goes to parseScreenSaverLetter, and the rest goes to parseSaverOptions. Both
 * parsers stop at the first bad argument, so a result carries an invocation or an error text, not
 * both. parseSaverOptions collects what was asked in one pass and settles the run mode afterwards,
 * so conflicts between options are found whatever their order.
 */
#include "platform/linux/command_line/command_line.h"

#include <cctype>
#include <charconv>
#include <cstdint>
#include <span>

#include "platform/linux/command_line/setting_options.h"
#include "util/printable_text.h"

namespace {

ParsedCommandLine failure(std::string error) {
    return {std::nullopt, std::move(error)};
}

// Fields other than the mode and the window keep their defaults; parseCommandLine fills in the
// display on the result afterwards.
ParsedCommandLine success(RunMode mode, unsigned long window = 0) {
    Invocation invocation;
    invocation.mode = mode;
    invocation.window = window;
    return {std::move(invocation), {}};
}

// An argument as the one-line error shows it, escaped and cut.
std::string quoted(std::string_view text) {
    // Appended piece by piece: GCC 12 at -O3 takes `"\"" + std::string(text)` for an
    // overlapping copy (a false -Wrestrict).
    std::string out(1, '"');
    out += printableText(text);
    out += '"';
    return out;
}

// The Windows letters come first and alone: "/x...", or "-x" and "-x:..." for x one of s, p,
// c, a in either case.
bool isScreenSaverLetter(std::string_view arg) {
    // Any word with a leading slash counts, even "/" or "/xyz", so that parseScreenSaverLetter
    // reports it.
    if (arg.starts_with("/"))
        return true;
    // A third character must be a colon: "-p:12" passes, while "-sync" and "-add-to-xscreensaver"
    // go on to the option parser although they begin with s and a.
    if (arg.size() < 2 || arg[0] != '-' || (arg.size() > 2 && arg[2] != ':'))
        return false;
    // std::tolower is undefined for negative values, which a plain char may hold, hence the cast
    // to unsigned char.
    const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(arg[1])));
    return letter == 's' || letter == 'p' || letter == 'c' || letter == 'a';
}

// Needs a non-empty list whose first word passed isScreenSaverLetter. Leftover text and surplus
// words are refused before the window id is read, and the letter itself is judged last.
ParsedCommandLine parseScreenSaverLetter(const std::vector<std::string_view>& args) {
    const std::string_view first = args[0];
    if (first.size() < 2)
        return failure("unknown argument " + quoted(first));
    const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(first[1])));
    std::string_view rest = first.substr(2);

    // The window that goes with the letter: after a colon, or as the next argument.
    std::optional<std::string_view> windowText;
    // The number of words consumed: 1 for the letter, with or without a colon, and 2 when the
    // window id is the next word.
    std::size_t used = 1;
    // "/p:" gives an empty window text, which parseWindowId refuses below.
    if (rest.starts_with(":")) {
        windowText = rest.substr(1);
        rest = {};
    } else if (rest.empty() && args.size() > 1 && letter != 's') {
        // Not done for s: in "/s 12" the 12 stays over and is an unexpected argument, while
        // "/s:12" gets as far as the switch and its own message.
        windowText = args[1];
        used = 2;
    }
    // Text that follows the letter without a colon, such as the "ync" of "/sync".
    if (!rest.empty())
        return failure("unknown option " + quoted(first));
    if (args.size() > used)
        return failure("unexpected argument " + quoted(args[used]));

    unsigned long window = 0;
    if (windowText) {
        const auto parsed = parseWindowId(*windowText);
        if (!parsed)
            return failure(quoted(*windowText) + " is not a window id");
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
        // The window is optional here and for /a. A 0 can only mean that none was given, since
        // parseWindowId refuses 0.
        case 'c':
            return success(RunMode::Configure, window);
        case 'a':
            return success(RunMode::ChangePassword, window);
        default:
            return failure("unknown option " + quoted(first));
    }
}

// Options XScreenSaver, its settings tool or the X toolkit may give a saver that change
// nothing here: colormaps and visuals are the host's choice, and there is no frame-rate display.
constexpr std::string_view ignoredFlags[] = {"install", "fps", "no-fps", "sync"};
// Each of these swallows the next word, which would otherwise be refused as an unexpected
// argument.
constexpr std::string_view ignoredWithValue[] = {"visual", "geometry", "xrm"};

bool contains(std::span<const std::string_view> names, std::string_view name) {
    for (const std::string_view candidate : names)
        if (candidate == name)
            return true;
    return false;
}

// The whole text must be one decimal number within 32 bits. std::from_chars takes a minus sign but
// no plus sign or leading blank: "-5" gives -5, while "+5", "12a" and "2147483648" give nothing.
std::optional<std::int32_t> parseInt32(std::string_view text) {
    std::int32_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end)
        return std::nullopt;
    return value;
}

// Keeps one entry per registry value, replaced in place, so the last option wins: "-baits
// -no-baits" leaves a single draw_bait of 0.
void setStored(Invocation& invocation, const std::string& valueName, std::int32_t stored) {
    for (auto& [name, value] : invocation.settings) {
        if (name == valueName) {
            value = stored;
            return;
        }
    }
    invocation.settings.emplace_back(valueName, stored);
}

// Options in any order; where two ask for different windows the last of -root and -window
// counts, and a window id beats both.
ParsedCommandLine parseSaverOptions(const std::vector<std::string_view>& args) {
    Invocation invocation;
    invocation.mode = RunMode::OwnWindow;
    // Empty until -root or -window is given, which lets the checks after the loop tell an explicit
    // -window from the default mode.
    std::optional<RunMode> placement;
    bool help = false, version = false, addToList = false, idle = false, layerGiven = false;
    std::string_view idleOption;  // the first of -timeout, -lock-command, -lock-after given
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        const std::optional<std::string_view> option = optionName(arg);
        if (!option)
            return failure("unexpected argument " + quoted(arg));
        const std::string_view name = *option;
        // "--" leaves an empty name and "---root" leaves "-root"; neither is an option.
        if (name.empty() || name.starts_with("-"))
            return failure("unknown option " + quoted(arg));

        const SettingOption* setting = findSettingOption(std::string(name));
        const bool takesValue = name == "window-id" || name == "display" || name == "layer" ||
                                name == "timeout" || name == "lock-command" ||
                                name == "lock-after" || setting || contains(ignoredWithValue, name);
        std::string_view value;
        if (takesValue) {
            // The next word is the value whatever it looks like, so "-minbaits -5" passes -5 on.
            if (i + 1 >= args.size())
                return failure(std::string(arg) + " needs a value");
            value = args[++i];
        }

        if (name == "root" || name == "window") {
            placement = name == "root" ? RunMode::Root : RunMode::OwnWindow;
        } else if (name == "window-id") {
            const auto window = parseWindowId(value);
            if (!window)
                return failure(std::string(arg) + ": " + quoted(value) + " is not a window id");
            invocation.window = *window;
        } else if (name == "display") {
            invocation.display = value;
        } else if (name == "wayland") {
            invocation.wayland = true;
        } else if (name == "layer") {
            if (value != "overlay" && value != "background")
                return failure(std::string(arg) + ": " + quoted(value) +
                               " is not a layer (overlay or background)");
            invocation.wayland = true;
            // Overlay is also the default, so the layer field alone cannot show that -layer was
            // given.
            layerGiven = true;
            invocation.layer = value == "overlay" ? ShellLayer::Overlay : ShellLayer::Background;
        } else if (name == "idle") {
            idle = true;
        } else if (name == "timeout" || name == "lock-after") {
            // With at least 1 required, a lockAfterSeconds of 0 can stand for "not given". The
            // upper limit makes 2147483000 milliseconds, just below 2147483647.
            const auto seconds = parseInt32(value);
            if (!seconds || *seconds < 1 || *seconds > longestIdleTimeoutSeconds)
                return failure(std::string(arg) + ": " + quoted(value) +
                               " is not a whole number of seconds from 1 to " +
                               std::to_string(longestIdleTimeoutSeconds));
            (name == "timeout" ? invocation.idleTimeoutSeconds : invocation.lockAfterSeconds) =
                *seconds;
            if (idleOption.empty())
                idleOption = arg;
        } else if (name == "lock-command") {
            if (value.empty())
                return failure(std::string(arg) + " needs a command");
            invocation.lockCommand = value;
            if (idleOption.empty())
                idleOption = arg;
        } else if (name == "help" || name == "h") {
            help = true;
        } else if (name == "version") {
            version = true;
        } else if (name == "add-to-xscreensaver") {
            addToList = true;
        } else if (name == "baits" || name == "no-baits") {
            setStored(invocation, "draw_bait", name == "baits" ? 1 : 0);
        } else if (setting) {
            const auto stored = parseInt32(value);
            if (!stored)
                return failure(std::string(arg) + ": " + quoted(value) +
                               " is not a whole number from -2147483648 to 2147483647");
            setStored(invocation, setting->valueName, *stored);
        } else if (!contains(ignoredFlags, name) && !contains(ignoredWithValue, name)) {
            return failure("unknown option " + quoted(arg));
        }
    }

    // Help beats version and both beat the other modes, but only after the whole line has parsed:
    // an unknown option beside --help is still an error.
    if (help)
        return success(RunMode::Help);
    if (version)
        return success(RunMode::Version);
    if (addToList) {
        // Every word counts, so even repeating the option is refused.
        if (args.size() > 1)
            return failure("--add-to-xscreensaver takes no other options");
        return success(RunMode::AddToXScreenSaver);
    }
    if (idle) {
        // The idle mode runs the saver as /s does, with the stored settings, on the session's
        // display: a window, a layer or settings for one run have no place there.
        const bool onlyIdleOptions =
            !placement && !invocation.window && !invocation.wayland && invocation.settings.empty();
        if (!onlyIdleOptions)
            return failure(
                "-idle takes no options but -timeout, -lock-command, -lock-after and "
                "-display");
        if (invocation.lockAfterSeconds && invocation.lockCommand.empty())
            return failure("-lock-after needs -lock-command: Glowmites does not lock by itself");
        invocation.mode = RunMode::Idle;
        return {std::move(invocation), {}};
    }
    if (!idleOption.empty())
        return failure(std::string(idleOption) + " goes with -idle");
    // The order of these tests sets the precedence: "-root -window-id 0x2a" becomes HostWindow,
    // and -wayland picks full screen only when no place was named. With none of them the mode
    // stays OwnWindow.
    if (invocation.window)
        invocation.mode = RunMode::HostWindow;
    else if (placement)
        invocation.mode = *placement;
    else if (invocation.wayland)
        invocation.mode = RunMode::FullScreen;  // what an idle daemon runs: every output
    // -wayland with -root or -window-id ends here, while -wayland with -window passes.
    if (invocation.wayland && invocation.mode != RunMode::FullScreen &&
        invocation.mode != RunMode::OwnWindow)
        return failure("-wayland and -layer draw on the Wayland compositor, not on an X window");
    // A window of its own is an xdg-shell window, which has no layer.
    if (layerGiven && placement == RunMode::OwnWindow)
        return failure(
            "-layer puts the saver on a layer of every output, not in a window: it "
            "does not go with -window");
    return {std::move(invocation), {}};
}

}  // namespace

// Two dashes are tested first, as "--root" also starts with one. The result is a view into the
// argument and lives no longer than its text.
std::optional<std::string_view> optionName(std::string_view arg) {
    if (arg.starts_with("--"))
        return arg.substr(2);
    if (arg.starts_with("-"))
        return arg.substr(1);
    return std::nullopt;
}

std::optional<unsigned long> parseWindowId(std::string_view text) {
    int base = 10;
    if (text.starts_with("0x") || text.starts_with("0X")) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty())
        return std::nullopt;
    // The limit is checked after each digit, so the value is at most 4294967295 before the next
    // step and 64 bits cannot overflow, however long the text. "0x2A" goes 2, then 2 * 16 + 10 =
    // 42.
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
    // /s and /p draw on an X display, which -display may pick before or after them.
    std::vector<std::string_view> withoutDisplay;
    // Each -display is taken out with its value, so the letter comes first even in "-display :1
    // /s"; the last one counts. One without a value stays in the list and is refused by the parser
    // that meets it.
    std::optional<std::string_view> display;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (optionName(args[i]) == "display" && i + 1 < args.size())
            display = args[++i];
        else
            withoutDisplay.push_back(args[i]);
    }
    if (!withoutDisplay.empty() && isScreenSaverLetter(withoutDisplay[0])) {
        ParsedCommandLine parsed = parseScreenSaverLetter(withoutDisplay);
        // Without a display there is nothing to add, and a failed parse keeps its own error.
        if (!display || !parsed.invocation)
            return parsed;
        const RunMode mode = parsed.invocation->mode;
        if (mode != RunMode::FullScreen && mode != RunMode::Preview)
            return failure("-display goes with /s and /p, which draw on an X display");
        parsed.invocation->display = *display;
        return parsed;
    }
    // The full list goes on, because parseSaverOptions reads -display itself.
    return parseSaverOptions(args);
}
