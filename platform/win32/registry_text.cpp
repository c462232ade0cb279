// The words for a registry failure on Windows: the key's path and the system's own text.
#include <string>

#include "platform/registry.h"

std::string registryKeyLocation(const char* subKey) {
    return std::string("HKEY_CURRENT_USER\\") + subKey;
}

std::string registryErrorText(LONG error) {
    char* text = nullptr;
    // With ALLOCATE_BUFFER the system stores a new buffer's address in text, hence the cast of
    // &text and the LocalFree below. IGNORE_INSERTS is needed because no insert arguments are
    // passed.
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(error), 0, reinterpret_cast<LPSTR>(&text), 0, nullptr);
    std::string words = length > 0 && text ? std::string(text, length) : "";
    LocalFree(text);
    // System messages usually end in a full stop and a line break.
    while (!words.empty() && (words.back() == '\r' || words.back() == '\n' || words.back() == ' ' ||
                              words.back() == '.'))
        words.pop_back();
    return words.empty() ? "registry error " + std::to_string(error) : words;
}
