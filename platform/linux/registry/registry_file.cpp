// The current user's registry on Linux: the registry functions the settings store uses, over
// the per-user registry file. A key is a snapshot of the file taken when it is opened; a key
// opened for writing collects its changes and writes the whole file back when it is closed.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/linux/registry/registry_document.h"
#include "platform/linux/registry/registry_file_io.h"
#include "platform/linux/registry/registry_overlay.h"
#include "platform/registry.h"
#include "util/printable_text.h"

// What an HKEY points to. openKey allocates one for each successful open and RegCloseKey frees it.
// Each holds its own copy of the document, so a value set through one handle is not seen through
// another that is already open.
struct RegistryKey {
    std::string path;  // the full key path, root key included
    REGSAM access = 0;
    // Where RegCloseKey writes; empty when the overlay alone supplied the key, which is then open
    // only for reading.
    std::string file;
    RegistryDocument document;
    // Set once the snapshot differs from the file; without it RegCloseKey writes nothing.
    bool changed = false;
};

namespace {

// The root key holds no values of its own here; only the keys below it are opened.
RegistryKey currentUser{"HKEY_CURRENT_USER", 0, {}, {}, false};

// Why the last call that failed for a reason of the file did so, for registryErrorText.
std::string lastFailure;

constexpr const char* noFolderReason = "neither XDG_CONFIG_HOME nor HOME names an absolute folder";

// What loadFile found. An empty `path` means no folder is known; a path with an empty document and
// no fault means the file does not exist yet, which is not an error.
struct LoadedFile {
    std::string path;
    RegistryDocument document;  // empty when there is no file
    std::string fault;          // why a file that exists cannot be used; empty when it can
};

LoadedFile loadFile() {
    LoadedFile loaded;
    loaded.path = registryFilePath();
    if (loaded.path.empty())
        return loaded;
    // One byte more than the limit may come back, which is how parseRegistry gets to refuse a file
    // that is too large.
    const FileContents contents = readWholeFile(loaded.path, maxRegistryFileSize);
    if (contents.status == FileContents::Status::Failed) {
        loaded.fault = contents.error;
    } else if (contents.status == FileContents::Status::Read) {
        auto parsed = parseRegistry(contents.bytes);
        if (auto* error = std::get_if<RegistryParseError>(&parsed)) {
            loaded.fault = error->line > 0
                               ? "line " + std::to_string(error->line) + ": " + error->reason
                               : error->reason;
        } else {
            loaded.document = std::move(std::get<RegistryDocument>(parsed));
        }
    }
    return loaded;
}

bool canWrite(REGSAM access) {
    return (access & KEY_SET_VALUE) != 0;
}

// Leaves the reason for registryErrorText and also prints it, since a reader may carry on with
// defaults and never ask.
void reportUnusable(const LoadedFile& loaded, REGSAM access) {
    lastFailure = canWrite(access) ? "the file cannot be used (" + loaded.fault +
                                         ") and is left as it is; fix or remove it"
                                   : loaded.fault;
    if (canWrite(access)) {
        std::fprintf(stderr,
                     "glowmites: not saving the settings: cannot use %s (%s); the file is left "
                     "as it is\n",
                     printableText(loaded.path).c_str(),
                     printableText(loaded.fault, longestReason).c_str());
    } else {
        std::fprintf(stderr, "glowmites: ignoring %s (%s); the settings keep their defaults\n",
                     printableText(loaded.path).c_str(),
                     printableText(loaded.fault, longestReason).c_str());
    }
}

// The size test comes first because std::equal reads as many characters of `b` as `a` has. The
// casts matter for UTF-8 bytes: std::tolower is undefined for negative values other than EOF.
bool sameKeyPath(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// The overlay's values for the key at `path`, put into a snapshot that is only read.
bool applyOverlay(RegistryDocument& document, const std::string& path) {
    const RegistryOverlay& overlay = registryOverlay();
    // True means the overlay speaks for this key, even when it is a whole key without any values.
    if ((overlay.dwordValues.empty() && !overlay.wholeKey) ||
        !sameKeyPath(path, std::string(currentUser.path) + "\\" + overlay.keyPath))
        return false;
    for (const auto& [name, value] : overlay.dwordValues) {
        // Little-endian bytes, as the parser stores a dword: 258 becomes 02 01 00 00, and -2
        // becomes FE FF FF FF.
        const auto u = static_cast<std::uint32_t>(value);
        setValue(document, path, name, REG_DWORD,
                 {static_cast<BYTE>(u), static_cast<BYTE>(u >> 8), static_cast<BYTE>(u >> 16),
                  static_cast<BYTE>(u >> 24)});
    }
    return true;
}

// Opens `subKey` below `parent`, creating it when `create` is set.
LONG openKey(HKEY parent, LPCSTR subKey, REGSAM access, bool create, PHKEY result,
             LPDWORD disposition) {
    if (!parent)
        return ERROR_INVALID_HANDLE;
    if (!result)
        return ERROR_INVALID_PARAMETER;
    lastFailure.clear();
    auto key = std::make_unique<RegistryKey>();
    key->path = parent->path;
    // A null or empty `subKey` opens the parent's own path again.
    if (subKey && *subKey)
        key->path += std::string("\\") + subKey;
    if (!isRegistryName(key->path))
        return ERROR_INVALID_PARAMETER;
    key->access = access;

    // This comes before loadFile so that a broken file is neither read nor reported when the
    // overlay is the whole key.
    if (!canWrite(access) && !create && registryOverlay().wholeKey &&
        applyOverlay(key->document, key->path)) {
        *result = key.release();
        return ERROR_SUCCESS;
    }
    LoadedFile loaded = loadFile();
    if (!loaded.fault.empty()) {
        reportUnusable(loaded, access);
        // What the command line sets still holds when the file cannot be read.
        if (canWrite(access) || create || !applyOverlay(key->document, key->path))
            return ERROR_BADDB;
        *result = key.release();
        return ERROR_SUCCESS;
    }
    // Only creating needs a place to save. Without one, a plain open goes on with an empty
    // document, where just the overlay can supply the key.
    if (create && loaded.path.empty()) {
        lastFailure = noFolderReason;
        std::fprintf(stderr, "glowmites: not saving the settings: %s\n", noFolderReason);
        return ERROR_CANTWRITE;
    }
    key->file = std::move(loaded.path);
    key->document = std::move(loaded.document);
    if (create) {
        // The key is added to the snapshot only; the file gets it at RegCloseKey, even if no value
        // is set in between.
        key->changed = createKey(key->document, key->path);
        if (disposition)
            *disposition = key->changed ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    } else {
        // The access test must come first: overlay values put into a writable snapshot would be
        // saved with it. An overlaid key counts as existing even if the file does not list it.
        const bool overlaid = !canWrite(access) && applyOverlay(key->document, key->path);
        if (!overlaid && !keyExists(key->document, key->path))
            return ERROR_FILE_NOT_FOUND;
    }
    *result = key.release();
    return ERROR_SUCCESS;
}

}  // namespace

// The address of a static object, so RegCloseKey must recognise it and never delete it.
const HKEY HKEY_CURRENT_USER = &currentUser;

// An XDG_CONFIG_HOME that is unset, empty or relative is passed over for HOME. With HOME=/home/me
// alone, the result is /home/me/.config/glowmites/registry.reg; with neither usable it is empty.
std::string registryFilePath() {
    std::string folder;
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && config[0] == '/') {
        folder = config;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || home[0] != '/')
            return {};
        folder = std::string(home) + "/.config";
    }
    return folder + "/glowmites/registry.reg";
}

// The key name is ignored because all keys share one file. The fallback is text for a message, not
// a path to open.
std::string registryKeyLocation(const char*) {
    const std::string path = registryFilePath();
    return path.empty() ? "$XDG_CONFIG_HOME/glowmites/registry.reg" : path;
}

// A reason from the file wins over the number. Ask before the next open or close, which clears it.
std::string registryErrorText(LONG error) {
    if (!lastFailure.empty())
        return lastFailure;
    return "registry error " + std::to_string(error);
}

LONG RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD, REGSAM access, PHKEY result) {
    return openKey(key, subKey, access, false, result, nullptr);
}

LONG RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD, LPSTR, DWORD, REGSAM access, const void*,
                     PHKEY result, LPDWORD disposition) {
    return openKey(key, subKey, access, true, result, disposition);
}

// Call with null `data` to learn the size, then again with a buffer. For a REG_SZ "abc", stored as
// 4 bytes, a buffer of 2 gets ERROR_MORE_DATA, `*size` set to 4 and no bytes copied.
LONG RegQueryValueExA(HKEY key, LPCSTR name, LPDWORD, LPDWORD type, LPBYTE data, LPDWORD size) {
    if (!key)
        return ERROR_INVALID_HANDLE;
    if (!(key->access & KEY_QUERY_VALUE))
        return ERROR_ACCESS_DENIED;
    if (data && !size)
        return ERROR_INVALID_PARAMETER;
    const RegistryItem* value = findValue(key->document, key->path, name ? name : "");
    if (!value)
        return ERROR_FILE_NOT_FOUND;
    if (type)
        *type = value->type;
    if (!size)
        return ERROR_SUCCESS;
    const auto length = static_cast<DWORD>(value->data.size());
    // Must be worked out before `*size`, the caller's capacity, is overwritten with the value's
    // length.
    const bool fits = *size >= length;
    *size = length;
    if (!data)
        return ERROR_SUCCESS;
    if (!fits)
        return ERROR_MORE_DATA;
    // An empty value's bytes may have no storage at all: memcpy must not see its null pointer.
    if (length > 0)
        std::memcpy(data, value->data.data(), length);
    return ERROR_SUCCESS;
}

LONG RegSetValueExA(HKEY key, LPCSTR name, DWORD, DWORD type, const BYTE* data, DWORD size) {
    if (!key)
        return ERROR_INVALID_HANDLE;
    if (!canWrite(key->access))
        return ERROR_ACCESS_DENIED;
    // Null data with size 0 is allowed and stores an empty value. A null name means the default
    // value.
    if ((!data && size > 0) || (name && !isRegistryName(name)))
        return ERROR_INVALID_PARAMETER;
    std::vector<BYTE> bytes;
    if (size > 0)
        bytes.assign(data, data + size);
    // Only ever sets the flag: assigning the result instead would lose an earlier change when a
    // later call stores what is already there.
    if (setValue(key->document, key->path, name ? name : "", type, std::move(bytes)))
        key->changed = true;
    return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY key) {
    if (!key)
        return ERROR_INVALID_HANDLE;
    if (key == HKEY_CURRENT_USER)
        return ERROR_SUCCESS;
    // Frees the key on every path from here, a failed save included, so the handle is gone and the
    // save cannot be retried through it.
    const std::unique_ptr<RegistryKey> closing(key);
    lastFailure.clear();
    if (!closing->changed)
        return ERROR_SUCCESS;
    const std::string bytes = serializeRegistry(closing->document);
    // The same limit parseRegistry applies: a file of exactly that size is still written and read
    // back.
    const std::string why = bytes.size() > maxRegistryFileSize
                                ? "the file would be larger than " + registryFileLimitText() +
                                      ", too large to be read back; it is left as it is"
                                : replaceFileAtomically(closing->file, bytes);
    if (why.empty())
        return ERROR_SUCCESS;
    lastFailure = why;
    std::fprintf(stderr, "glowmites: could not save the settings to %s: %s\n",
                 printableText(closing->file).c_str(), printableText(why, longestReason).c_str());
    return ERROR_CANTWRITE;
}
