#pragma once

// A registry file in the text form the Windows registry editor exports and imports. The file is
// kept as the sequence of its items, each with the text it was read from, so that a change
// rewrites only the items it touches and every other line is written back as it was.
//
// The file means what importing it into an empty registry would give: items apply in order,
// "[-key]" deletes a key with everything below it, "name"=- deletes a value, and the last
// assignment of a value wins. Key and value names compare case-insensitively.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/win32_types.h"

// The largest registry file read or written, which bounds the memory and time any file can
// cost: 1 MiB, and room for what a save adds to it (its key and 34 values, a few KiB at most),
// so that every file of up to 1 MiB can be saved. A save that would write a larger file is
// refused, so every file a save writes reads back.
inline constexpr std::size_t maxRegistryFileSize = (1 << 20) + (64 << 10);

// The limit in words, for messages: "1088 KiB".
std::string registryFileLimitText();

enum class RegistryFormat {
    Regedit4,  // "REGEDIT4": string data in hex form is in the ANSI code page
    Version5,  // "Windows Registry Editor Version 5.00": string data in hex form is UTF-16LE
};

// The first line of each format.
inline constexpr std::string_view regedit4Header = "REGEDIT4";
inline constexpr std::string_view version5Header = "Windows Registry Editor Version 5.00";

// How the file's bytes hold its text.
enum class RegistryEncoding {
    Bytes,    // the bytes as they are (UTF-8 on Linux)
    Utf8Bom,  // the same after a UTF-8 byte-order mark
    Utf16le,  // UTF-16LE after its byte-order mark, as the editor writes version 5 exports
};

inline constexpr std::string_view utf8Bom = "\xEF\xBB\xBF";
inline constexpr std::string_view utf16leBom = "\xFF\xFE";

enum class RegistryItemKind {
    Comment,        // blank lines and ; comments
    Key,            // [path]: the values that follow belong to this key
    KeyDeletion,    // [-path]
    Value,          // "name"=data, or @=data for the default value
    ValueDeletion,  // "name"=-
};

struct RegistryItem {
    RegistryItemKind kind = RegistryItemKind::Comment;
    std::string path;  // Key, KeyDeletion: the full key path, root key included
    std::string name;  // Value, ValueDeletion: empty for the default value
    DWORD type = 0;
    // As RegQueryValueExA returns it: string types in UTF-8, with their terminating NULs.
    std::vector<BYTE> data;
    // The lines the item was read from, joined by '\n'; none for an item made since.
    std::optional<std::string> source;
};

struct RegistryDocument {
    RegistryFormat format = RegistryFormat::Regedit4;
    RegistryEncoding encoding = RegistryEncoding::Bytes;
    std::string lineEnd = "\r\n";
    bool endsWithLineEnd = true;
    std::vector<RegistryItem> items;  // everything after the header line
};

struct RegistryParseError {
    int line = 0;  // 1-based; 0 when the fault is the file as a whole
    std::string reason;
};

// Never throws for any input; every fault of the text is a RegistryParseError.
std::variant<RegistryDocument, RegistryParseError> parseRegistry(std::string_view bytes);

// The file's bytes, in the document's format, encoding and line ends.
std::string serializeRegistry(const RegistryDocument& document);

// Whether the key exists: it or a key below it is listed, and not deleted afterwards.
bool keyExists(const RegistryDocument& document, std::string_view keyPath);

// The value's item, or null when the value is missing.
const RegistryItem* findValue(const RegistryDocument& document, std::string_view keyPath,
                              std::string_view name);

// Adds the key unless it exists; true when it was added.
bool createKey(RegistryDocument& document, std::string_view keyPath);

// Sets the value, creating its key when needed; true when the document changed. A value that
// already holds this type and data keeps its text.
bool setValue(RegistryDocument& document, std::string_view keyPath, std::string_view name,
              DWORD type, std::vector<BYTE> data);

// Whether a key path or value name can be written to the file: neither may hold a line break.
bool isRegistryName(std::string_view name);

// The string types, whose data version 5 files hold in UTF-16LE.
bool isStringType(DWORD type);
