#include "platform/linux/wayland/compositor_connection.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>

#include "util/printable_text.h"

namespace {

// What libwayland said while it was held rather than printed, fit for a line.
std::optional<std::string> heldMessage;

// One of libwayland's messages fit for a line: escaped, and when long, its start and its end
// (where libwayland says what is wrong with the path it began with) without the middle.
std::string printableMessage(std::string_view said) {
    constexpr std::size_t endKept = 120;
    if (said.size() <= longestEchoedText + endKept)
        return printableText(said, longestEchoedText + endKept);
    return printableText(said.substr(0, longestEchoedText)) + "..." +
           printableText(said.substr(said.size() - endKept));
}

// One of libwayland's messages, without its "error: " and its line end.
void takeLibraryMessage(const char* format, va_list arguments) {
    va_list measuring;
    va_copy(measuring, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, measuring);
    va_end(measuring);
    if (length < 0)
        return;
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, arguments);
    text.resize(static_cast<std::size_t>(length));
    std::string_view said = text;
    while (!said.empty() && (said.back() == '\n' || said.back() == '.'))
        said.remove_suffix(1);
    if (said.starts_with("error: "))
        said.remove_prefix(7);
    if (heldMessage) {
        if (heldMessage->empty())
            *heldMessage = printableMessage(said);
        return;
    }
    std::fprintf(stderr, "glowmites: Wayland: %s\n", printableMessage(said).c_str());
}

}  // namespace

std::string compositorName() {
    const char* name = std::getenv("WAYLAND_DISPLAY");
    return printableText(name && *name ? name : "wayland-0");
}

wl_display* connectToCompositor() {
    wl_log_set_handler_client(takeLibraryMessage);
    heldMessage.emplace();
    wl_display* display = wl_display_connect(nullptr);
    const int error = errno;
    const std::string said = *std::exchange(heldMessage, std::nullopt);
    if (!display)
        std::fprintf(stderr, "glowmites: cannot connect to the Wayland compositor \"%s\": %s\n",
                     compositorName().c_str(), said.empty() ? std::strerror(error) : said.c_str());
    return display;
}
