/*
 * Turns the argument text into one SaverCommandLine. The prefix and letter choose the case; what
 * follows must be blank for /s and /a, and goes to parseWindow for /p and /c. Malformed input
 * comes back through invalid() as a message for the user.
 */
#include "platform/win32/command_line.h"

#include <cctype>
#include <charconv>

#include "platform/text.h"

namespace {

SaverCommandLine invalid(std::string error) {
    return {SaverRun::Invalid, 0, std::move(error)};
}

// A decimal window handle after an optional ':' or blanks; empty text gives 0.
bool parseWindow(std::string_view text, std::uintptr_t& window) {
    // Only one colon is dropped: ":123" gives 123, while "::123" fails in from_chars.
    if (!text.empty() && text.front() == ':')
        text.remove_prefix(1);
    text = trimmed(text);
    window = 0;
    if (text.empty())
        return true;
    const char* end = text.data() + text.size();
    const auto [last, status] = std::from_chars(text.data(), end, window, 10);
    // Requiring last == end rejects "12x", and the status rejects signs and numbers too large for
    // a handle.
    return status == std::errc{} && last == end;
}

}  // namespace

const char* const saverUsage =
    "usage: glowmites.scr [/s | /p HWND | /p:HWND | /c | /c:HWND | /a]\n"
    "  /s  run full screen      /p  preview inside window HWND (decimal)\n"
    "  /c  settings (the default; owned by HWND when given)   /a  change password";

SaverCommandLine parseSaverCommandLine(std::string_view arguments) {
    arguments = trimmed(arguments);
    if (arguments.empty())
        return {};
    // The size test comes first, so a lone "/" never reaches arguments[1].
    if (arguments.size() < 2 || (arguments[0] != '/' && arguments[0] != '-'))
        return invalid("unknown argument \"" + std::string(arguments) + "\"");
    // std::tolower is undefined for negative values, hence the cast to unsigned char.
    const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(arguments[1])));
    const std::string_view rest = arguments.substr(2);
    std::uintptr_t window = 0;
    switch (letter) {
        case 's':
        case 'a':
            if (!trimmed(rest).empty())
                return invalid("unexpected text after /" + std::string(1, letter) + ": \"" +
                               std::string(trimmed(rest)) + "\"");
            return {letter == 's' ? SaverRun::FullScreen : SaverRun::ChangePassword, 0, {}};
        case 'p':
            // parseWindow accepts empty text as 0, so the second test is what refuses "/p" and "/p
            // 0".
            if (!parseWindow(rest, window) || window == 0)
                return invalid("/p needs the decimal handle of the preview window");
            return {SaverRun::Preview, window, {}};
        case 'c':
            // Here 0 is fine: a bare "/c" opens the settings without an owner.
            if (!parseWindow(rest, window))
                return invalid("/c takes only the decimal handle of the owner window");
            return {SaverRun::Settings, window, {}};
        default:
            return invalid("unknown option \"" + std::string(arguments) + "\"");
    }
}
