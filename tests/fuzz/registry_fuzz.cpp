// Fuzz target for the registry file reader: any bytes either parse or give a parse error; what
// parses is written back, and the written file must parse to the same values and be written
// back byte for byte the same. The settings store's own edit (34 DWORD values set in its key) is
// applied too, and must come back whole without disturbing any other value. Every value of the
// current user's keys is also read back from the file through the registry functions the
// settings store uses, empty values of every type among them.

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/linux/registry/registry_document.h"
#include "platform/registry.h"

namespace {

constexpr std::string_view settingsKey = "HKEY_CURRENT_USER\\Software\\Glowmites\\2.0";
constexpr int storedValueCount = 34;

[[noreturn]] void fault(const char* what, std::string_view text) {
    std::fprintf(stderr, "%s\n--- file written back (%zu bytes) ---\n%.*s\n", what, text.size(),
                 static_cast<int>(text.size()), text.data());
    std::abort();
}

RegistryDocument reparsed(const std::string& text) {
    auto result = parseRegistry(text);
    if (const auto* error = std::get_if<RegistryParseError>(&result)) {
        std::fprintf(stderr, "line %d: %s\n", error->line, error->reason.c_str());
        fault("a file written back does not parse", text);
    }
    return std::move(std::get<RegistryDocument>(result));
}

// Every (key, value name) the document assigns, in order.
std::vector<std::pair<std::string, std::string>> assignedValues(const RegistryDocument& document) {
    std::vector<std::pair<std::string, std::string>> values;
    std::string key;
    for (const RegistryItem& item : document.items) {
        if (item.kind == RegistryItemKind::Key || item.kind == RegistryItemKind::KeyDeletion)
            key = item.path;
        if (item.kind == RegistryItemKind::Value)
            values.emplace_back(key, item.name);
    }
    return values;
}

bool sameValue(const RegistryItem* a, const RegistryItem* b) {
    if (!a || !b)
        return a == b;
    return a->type == b->type && a->data == b->data;
}

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

std::string storedName(int i) {
    return "value" + std::to_string(i);
}

std::uint32_t storedData(int i) {
    return static_cast<std::uint32_t>(i) * 0x9E3779B9u;
}

bool isStoredValue(std::string_view key, std::string_view name) {
    if (!equalsIgnoreCase(key, settingsKey))
        return false;
    for (int i = 0; i < storedValueCount; ++i) {
        if (equalsIgnoreCase(name, storedName(i)))
            return true;
    }
    return false;
}

// The file the registry functions read, in a folder of the fuzzer's own removed at exit.
const std::string& registryFile() {
    static std::string folder = "/tmp/glowmites-fuzz-XXXXXX";
    static const std::string path = [] {
        if (!mkdtemp(folder.data()))
            std::abort();
        setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
        if (mkdir((folder + "/glowmites").c_str(), 0700) != 0)
            std::abort();
        std::atexit([] { std::filesystem::remove_all(folder); });
        return registryFilePath();
    }();
    return path;
}

// Reads every value of `values` that lies in the current user's keys through RegOpenKeyExA and
// RegQueryValueExA, as the settings store does (the size first, then the bytes into a buffer
// of that size), from the file holding `bytes`; each must be what `document` holds.
void queryValues(const RegistryDocument& document, std::string_view bytes,
                 const std::vector<std::pair<std::string, std::string>>& values) {
    constexpr std::string_view root = "HKEY_CURRENT_USER";
    if (!(std::ofstream(registryFile(), std::ios::binary | std::ios::trunc) << bytes))
        std::abort();
    for (const auto& [key, name] : values) {
        const bool underRoot = key.size() >= root.size() &&
                               equalsIgnoreCase(key.substr(0, root.size()), root) &&
                               (key.size() == root.size() || key[root.size()] == '\\');
        // Names the functions cannot be given: a NUL ends the C string, a line break is refused.
        if (!underRoot || key.find('\0') != std::string::npos ||
            name.find('\0') != std::string::npos || !isRegistryName(key) || !isRegistryName(name))
            continue;
        const std::string subKey = key.size() == root.size() ? "" : key.substr(root.size() + 1);
        HKEY handle = nullptr;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, subKey.c_str(), 0, KEY_QUERY_VALUE, &handle) !=
            ERROR_SUCCESS) {
            if (keyExists(document, key))
                fault("a key of the file could not be opened", bytes);
            continue;
        }
        const RegistryItem* expected = findValue(document, key, name);
        DWORD type = 0;
        DWORD size = 0;
        const LONG found = RegQueryValueExA(handle, name.c_str(), nullptr, &type, nullptr, &size);
        if (!expected) {
            if (found != ERROR_FILE_NOT_FOUND)
                fault("a value the file does not hold was found", bytes);
        } else {
            if (found != ERROR_SUCCESS || type != expected->type || size != expected->data.size())
                fault("a value's type or size was not read as the file holds it", bytes);
            // At least one byte, so that an empty value is copied into a real buffer.
            std::vector<BYTE> buffer(std::max<DWORD>(size, 1));
            if (RegQueryValueExA(handle, name.c_str(), nullptr, &type, buffer.data(), &size) !=
                    ERROR_SUCCESS ||
                !std::equal(expected->data.begin(), expected->data.end(), buffer.begin()))
                fault("a value's bytes were not read as the file holds them", bytes);
        }
        RegCloseKey(handle);
    }
}

std::vector<BYTE> dword(std::uint32_t v) {
    return {static_cast<BYTE>(v), static_cast<BYTE>(v >> 8), static_cast<BYTE>(v >> 16),
            static_cast<BYTE>(v >> 24)};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    auto result = parseRegistry(bytes);
    if (std::holds_alternative<RegistryParseError>(result))
        return 0;
    RegistryDocument document = std::move(std::get<RegistryDocument>(result));

    const std::string written = serializeRegistry(document);
    const RegistryDocument again = reparsed(written);
    if (serializeRegistry(again) != written)
        fault("writing back a file read from its own output changed it", written);
    const auto values = assignedValues(document);
    for (const auto& [key, name] : values) {
        if (!sameValue(findValue(document, key, name), findValue(again, key, name)))
            fault("a value changed when the file was written back", written);
        if (keyExists(document, key) != keyExists(again, key))
            fault("a key came or went when the file was written back", written);
    }
    queryValues(document, bytes, values);

    // The settings store's save, over whatever the file held.
    createKey(document, settingsKey);
    for (int i = 0; i < storedValueCount; ++i)
        setValue(document, settingsKey, storedName(i), REG_DWORD, dword(storedData(i)));
    const std::string saved = serializeRegistry(document);
    const RegistryDocument loaded = reparsed(saved);
    if (serializeRegistry(loaded) != saved)
        fault("writing back a saved file changed it", saved);
    for (int i = 0; i < storedValueCount; ++i) {
        const RegistryItem* value = findValue(loaded, settingsKey, storedName(i));
        if (!value || value->type != REG_DWORD || value->data != dword(storedData(i)))
            fault("a saved value did not come back", saved);
    }
    for (const auto& [key, name] : values) {
        if (!isStoredValue(key, name) &&
            !sameValue(findValue(again, key, name), findValue(loaded, key, name)))
            fault("saving the settings changed another value", saved);
    }
    return 0;
}
