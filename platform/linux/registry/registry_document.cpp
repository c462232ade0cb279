/*
 * Looks up, edits and writes out a registry file held as an ordered list of items: key headers,
 * key deletions, values, value deletions and comments. The items act like a script read from top
 * to bottom, so a later one overrides an earlier one, and lookups replay the list instead of
 * keeping an index. Edits change or insert single items in place. Items that still carry their
 * source text are written back from it, while new ones are formatted on output, so an edit leaves
 * the rest of the file as it was.
 */
#include "platform/linux/registry/registry_document.h"

#include <cstdio>

#include "platform/linux/registry/registry_unicode.h"
#include "platform/registry.h"
#include "platform/text.h"

namespace {

// The editor wraps hex data so that no line is longer than this.
constexpr std::size_t hexLineWidth = 80;

// Whether `path` is the key `ancestor` or lies below it.
bool isWithin(std::string_view path, std::string_view ancestor) {
    if (path.size() < ancestor.size())
        return false;
    if (!equalsIgnoringAsciiCase(path.substr(0, ancestor.size()), ancestor))
        return false;
    // The character after the prefix must be a separator: A\B lies within A, but AB does not.
    return path.size() == ancestor.size() || path[ancestor.size()] == '\\';
}

// Where a value of a key stands: the item that gives its current data, and the place after the
// last item of the key's last live section, where a new value takes effect.
struct ValueSlot {
    // Empty when the value was never set, or when its last mention or a key deletion removed it.
    std::optional<std::size_t> current;
    // Empty when no live section of the key is left, in which case setValue appends one.
    std::optional<std::size_t> insertAt;
};

ValueSlot locateValue(const RegistryDocument& document, std::string_view keyPath,
                      std::string_view name) {
    ValueSlot slot;
    bool inKey = false;
    for (std::size_t i = 0; i < document.items.size(); ++i) {
        const RegistryItem& item = document.items[i];
        switch (item.kind) {
            case RegistryItemKind::Key:
                inKey = equalsIgnoringAsciiCase(item.path, keyPath);
                // A key may have several sections. Moving to the latest one puts a new value after
                // everything that could override it.
                if (inKey)
                    slot.insertAt = i + 1;
                break;
            case RegistryItemKind::KeyDeletion:
                inKey = false;
                // Deleting the key or one of its ancestors discards all found so far: [-A] clears
                // the slot for A\B. Deleting a subkey leaves the slot alone but still ends the
                // section.
                if (isWithin(keyPath, item.path))
                    slot = {};
                break;
            case RegistryItemKind::Value:
            case RegistryItemKind::ValueDeletion:
                if (!inKey)
                    break;
                // Comments do not move this place, so a new value lands directly after the last
                // value and before any blank lines that close the section.
                slot.insertAt = i + 1;
                if (equalsIgnoringAsciiCase(item.name, name)) {
                    // The last mention wins, and a deletion as the last mention leaves the value
                    // absent.
                    slot.current = item.kind == RegistryItemKind::Value
                                       ? std::optional<std::size_t>(i)
                                       : std::nullopt;
                }
                break;
            case RegistryItemKind::Comment:
                break;
        }
    }
    return slot;
}

// Whether the item ends in a blank line.
bool endsBlank(const RegistryItem& item) {
    if (item.kind != RegistryItemKind::Comment)
        return false;
    // A comment item without source is written as an empty line.
    if (!item.source)
        return true;
    const std::size_t lastLine = item.source->rfind('\n') + 1;  // 0 when there is one line
    // For "; note" followed by a line break and two spaces, the last line holds only spaces, so
    // the item ends blank.
    return item.source->find_first_not_of(" \t", lastLine) == std::string::npos;
}

// Appends "[keyPath]" set off by blank lines, as the editor writes sections; returns the index
// right after the header, where the section's values go.
std::size_t appendSection(RegistryDocument& document, std::string_view keyPath) {
    // An empty document also gets the blank line, which separates the section from the file
    // header.
    if (document.items.empty() || !endsBlank(document.items.back()))
        document.items.push_back({});
    RegistryItem header;
    header.kind = RegistryItemKind::Key;
    header.path = std::string(keyPath);
    document.items.push_back(std::move(header));
    document.items.push_back({});
    // This is the index of the closing blank line. In an empty document the items are blank,
    // header, blank, so 2 is returned and a value inserted there falls between the header and the
    // blank.
    return document.items.size() - 1;
}

std::string quoted(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        // Backslashes and quotes are the only characters escaped: C:\a is written as C:\\a.
        if (c == '\\' || c == '"')
            out += '\\';
        out += c;
    }
    return out + '"';
}

// A string the quoted form can hold: NUL-terminated, with no other NUL and no line break.
bool isPlainString(const RegistryItem& item) {
    // The empty string passes when its data is a single NUL. Data with no bytes at all does not,
    // and goes out in hex, which keeps the two apart.
    if (item.type != REG_SZ || item.data.empty() || item.data.back() != 0)
        return false;
    for (std::size_t i = 0; i + 1 < item.data.size(); ++i) {
        const BYTE c = item.data[i];
        if (c == 0 || c == '\r' || c == '\n')
            return false;
    }
    return true;
}

// `column` is the width already used on the line by the name and the equals sign, so the first
// line wraps at the same width as the others.
std::string hexData(const RegistryItem& item, RegistryFormat format, std::size_t column) {
    std::string out;
    if (item.type == REG_BINARY) {
        out = "hex:";
    } else {
        char prefix[16];
        std::snprintf(prefix, sizeof prefix, "hex(%x):", static_cast<unsigned>(item.type));
        out = prefix;
    }
    std::string bytes(item.data.begin(), item.data.end());
    // String data is held as UTF-8, but the version 5 format spells it in hex as UTF-16LE, so it
    // is converted before the bytes are counted and wrapped.
    if (format == RegistryFormat::Version5 && isStringType(item.type))
        bytes = utf8ToUtf16le(bytes);
    column += out.size();
    constexpr char digits[] = "0123456789abcdef";
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Each byte takes three columns with its comma; leave room for the backslash that
        // continues the line.
        if (column + 3 + 1 > hexLineWidth) {
            // A byte starting at column 76 still fits: digits and comma take 76 to 78 and a
            // backslash 79, which makes 80 columns. One starting at 77 would not. The continuation
            // line is indented by two, hence column 2.
            out += "\\\n  ";
            column = 2;
        }
        const auto byte = static_cast<unsigned char>(bytes[i]);
        out += digits[byte >> 4];
        out += digits[byte & 0xF];
        if (i + 1 < bytes.size())
            out += ',';
        column += 3;
    }
    return out;
}

std::string valueText(const RegistryItem& item, RegistryFormat format) {
    // An empty name stands for the key's default value, written as a bare @.
    std::string out = item.name.empty() ? "@" : quoted(item.name);
    out += '=';
    if (item.kind == RegistryItemKind::ValueDeletion)
        return out + '-';
    // The bytes are little-endian: 2c 01 00 00 becomes dword:0000012c. A REG_DWORD of another
    // length cannot take this form and falls through to hex.
    if (item.type == REG_DWORD && item.data.size() == 4) {
        char digits[16];
        std::snprintf(digits, sizeof digits, "dword:%08x",
                      static_cast<unsigned>(item.data[0] | item.data[1] << 8 | item.data[2] << 16 |
                                            static_cast<unsigned>(item.data[3]) << 24));
        return out + digits;
    }
    if (isPlainString(item)) {
        return out + quoted(std::string_view(reinterpret_cast<const char*>(item.data.data()),
                                             item.data.size() - 1));
    }
    return out + hexData(item, format, out.size());
}

std::string itemText(const RegistryItem& item, RegistryFormat format) {
    // Source text takes precedence over the fields, so an item changed in place must lose its
    // source or the change will not be written.
    if (item.source)
        return *item.source;
    switch (item.kind) {
        case RegistryItemKind::Key:
            return "[" + item.path + "]";
        case RegistryItemKind::KeyDeletion:
            return "[-" + item.path + "]";
        case RegistryItemKind::Value:
        case RegistryItemKind::ValueDeletion:
            return valueText(item, format);
        case RegistryItemKind::Comment:
            break;
    }
    return {};
}

}  // namespace

std::string registryFileLimitText() {
    return std::to_string(maxRegistryFileSize >> 10) + " KiB";
}

bool isStringType(DWORD type) {
    return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ;
}

bool isRegistryName(std::string_view name) {
    // Names are written inside one line and quoting does not escape line breaks, so a break would
    // split the item in two.
    return name.find_first_of("\r\n") == std::string_view::npos;
}

bool keyExists(const RegistryDocument& document, std::string_view keyPath) {
    bool exists = false;
    for (const RegistryItem& item : document.items) {
        // A section for a subkey implies its parents: [A\B] makes A exist. The order of items
        // matters, as a later [-A] removes both and a section after that brings them back.
        if (item.kind == RegistryItemKind::Key && isWithin(item.path, keyPath))
            exists = true;
        if (item.kind == RegistryItemKind::KeyDeletion && isWithin(keyPath, item.path))
            exists = false;
    }
    return exists;
}

const RegistryItem* findValue(const RegistryDocument& document, std::string_view keyPath,
                              std::string_view name) {
    const ValueSlot slot = locateValue(document, keyPath, name);
    // The pointer leads into document.items, so a later createKey or setValue can invalidate it.
    return slot.current ? &document.items[*slot.current] : nullptr;
}

bool createKey(RegistryDocument& document, std::string_view keyPath) {
    if (keyExists(document, keyPath))
        return false;
    appendSection(document, keyPath);
    return true;
}

bool setValue(RegistryDocument& document, std::string_view keyPath, std::string_view name,
              DWORD type, std::vector<BYTE> data) {
    const ValueSlot slot = locateValue(document, keyPath, name);
    RegistryItem value;
    value.kind = RegistryItemKind::Value;
    value.name = std::string(name);
    value.type = type;
    value.data = std::move(data);
    if (slot.current) {
        RegistryItem& old = document.items[*slot.current];
        // False tells the caller that nothing changed; a different type with the same bytes still
        // counts as a change.
        if (old.type == value.type && old.data == value.data)
            return false;
        value.name = old.name;  // the name keeps the spelling it has
        // The whole item is replaced, its old source text included, so the new data is what gets
        // written.
        old = std::move(value);
        return true;
    }
    // appendSection runs only when the key has no live section, and the index it returns stays
    // good because nothing is added before the insert.
    const std::size_t at = slot.insertAt ? *slot.insertAt : appendSection(document, keyPath);
    document.items.insert(document.items.begin() + static_cast<std::ptrdiff_t>(at),
                          std::move(value));
    return true;
}

std::string serializeRegistry(const RegistryDocument& document) {
    std::string text(document.format == RegistryFormat::Version5 ? version5Header : regedit4Header);
    for (const RegistryItem& item : document.items) {
        // Each item is preceded by its line break rather than followed by one, so whether the file
        // ends with a line break is decided separately below.
        text += '\n';
        text += itemText(item, document.format);
    }
    if (document.endsWithLineEnd)
        text += '\n';

    std::string withLineEnds;
    withLineEnds.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        if (c == '\n') {
            // Line breaks inside source text and wrapped hex data are converted here too. This has
            // to happen before the encoding step, so that UTF-16 output encodes the line ends with
            // the rest.
            withLineEnds += document.lineEnd;
        } else {
            withLineEnds += c;
        }
    }
    switch (document.encoding) {
        case RegistryEncoding::Bytes:
            return withLineEnds;
        case RegistryEncoding::Utf8Bom:
            return std::string(utf8Bom) + withLineEnds;
        case RegistryEncoding::Utf16le:
            return std::string(utf16leBom) + utf8ToUtf16le(withLineEnds);
    }
    return withLineEnds;
}
