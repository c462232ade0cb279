// Reads the registry editor's text form. The parser works on a bounded input, touches each byte
// a fixed number of times and builds nothing larger than the input, so no file can make it
// hang or allocate without bound.
#include <algorithm>
#include <cstdint>

#include "platform/linux/registry/registry_document.h"
#include "platform/linux/registry/registry_unicode.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "util/printable_text.h"

namespace {

struct Failure {
    RegistryParseError error;
};

[[noreturn]] void fail(int line, std::string reason) {
    throw Failure{{line, std::move(reason)}};
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Up to `maxDigits` hex digits, all of `digits`.
std::optional<std::uint32_t> parseHex(std::string_view digits, std::size_t maxDigits) {
    if (digits.empty() || digits.size() > maxDigits)
        return std::nullopt;
    std::uint32_t v = 0;
    for (char c : digits) {
        const int d = hexDigit(c);
        if (d < 0)
            return std::nullopt;
        v = v << 4 | static_cast<std::uint32_t>(d);
    }
    return v;
}

// A short, printable excerpt of the text at fault, for messages.
std::string excerpt(std::string_view s) {
    return "'" + printableText(s, 20) + "'";
}

// The text of the file split into lines, without their line ends.
class Lines {
  public:
    explicit Lines(std::string_view text) : text_(text) {}

    bool atEnd() const { return next_ > text_.size(); }
    int number() const { return number_; }

    std::string_view take() {
        const std::size_t end = text_.find('\n', next_);
        const std::size_t stop = end == std::string_view::npos ? text_.size() : end;
        std::string_view line = text_.substr(next_, stop - next_);
        // Every carriage return before the line feed belongs to the line end (a file converted
        // to CRLF twice has two), so that no line's text ends in one and the file is written
        // back the same each time.
        while (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        next_ = stop + 1;
        ++number_;
        return line;
    }

  private:
    std::string_view text_;
    std::size_t next_ = 0;
    int number_ = 0;
};

// A quoted string at the start of `s` with its \\ and \" escapes; `s` is left after the
// closing quote.
std::string takeQuoted(std::string_view& s, int line) {
    std::string out;
    for (std::size_t i = 1; i < s.size(); ++i) {
        if (s[i] == '"') {
            s.remove_prefix(i + 1);
            return out;
        }
        if (s[i] == '\\') {
            if (i + 1 == s.size())
                break;
            const char escaped = s[++i];
            if (escaped != '\\' && escaped != '"')
                fail(line, std::string("unknown escape \\") + escaped + " in a string");
        }
        out += s[i];
    }
    fail(line, "string without its closing quote");
}

void expectEnd(std::string_view rest, int line) {
    if (!trimmed(rest).empty())
        fail(line, "unexpected text " + excerpt(trimmed(rest)));
}

class Parser {
  public:
    Parser(std::string_view text, RegistryDocument& document) : lines_(text), doc_(document) {}

    void run() {
        readHeader();
        while (!lines_.atEnd()) {
            const std::string_view line = lines_.take();
            const std::string_view body = trimmed(line);
            RegistryItem item;
            item.source = std::string(line);
            if (body.empty() || body.front() == ';') {
                // A run of blank and comment lines is one item, which keeps a file of empty
                // lines from costing an item per byte.
                if (!doc_.items.empty() && doc_.items.back().kind == RegistryItemKind::Comment) {
                    *doc_.items.back().source += '\n';
                    *doc_.items.back().source += line;
                    continue;
                }
                item.kind = RegistryItemKind::Comment;
            } else if (body.front() == '[') {
                readKey(body, item);
                seenKey_ = true;
            } else if (body.front() == '"' || body.front() == '@') {
                if (!seenKey_)
                    fail(lines_.number(), "a value before the first [key] line");
                readValue(body, item);
            } else {
                fail(lines_.number(), "unexpected text " + excerpt(body));
            }
            doc_.items.push_back(std::move(item));
        }
    }

  private:
    void readHeader() {
        const std::string_view header = trimmed(lines_.take());
        if (header == regedit4Header) {
            doc_.format = RegistryFormat::Regedit4;
        } else if (header == version5Header) {
            doc_.format = RegistryFormat::Version5;
        } else {
            fail(1, "the first line is not REGEDIT4 or Windows Registry Editor Version 5.00");
        }
    }

    void readKey(std::string_view body, RegistryItem& item) {
        if (body.back() != ']')
            fail(lines_.number(), "a [key] line without its closing ]");
        std::string_view path = body.substr(1, body.size() - 2);
        item.kind = RegistryItemKind::Key;
        if (!path.empty() && path.front() == '-') {
            item.kind = RegistryItemKind::KeyDeletion;
            path.remove_prefix(1);
        }
        if (trimmed(path).empty())
            fail(lines_.number(), "a [key] line without a key name");
        item.path = std::string(path);
    }

    void readValue(std::string_view body, RegistryItem& item) {
        const int line = lines_.number();
        std::string_view rest = body;
        if (rest.front() == '@') {
            rest.remove_prefix(1);
        } else {
            item.name = takeQuoted(rest, line);
        }
        rest = trimmed(rest);
        if (rest.empty() || rest.front() != '=')
            fail(line, "a value name without = after it");
        rest = trimmed(rest.substr(1));

        item.kind = RegistryItemKind::Value;
        if (rest == "-") {
            item.kind = RegistryItemKind::ValueDeletion;
        } else if (rest.empty()) {
            fail(line, "a value without data after =");
        } else if (rest.front() == '"') {
            const std::string text = takeQuoted(rest, line);
            expectEnd(rest, line);
            item.type = REG_SZ;
            item.data.assign(text.begin(), text.end());
            item.data.push_back(0);
        } else if (startsWithIgnoringAsciiCase(rest, "dword:")) {
            const auto v = parseHex(trimmed(rest.substr(6)), 8);
            if (!v)
                fail(line, "dword data must be 1 to 8 hex digits, not " + excerpt(rest.substr(6)));
            item.type = REG_DWORD;
            item.data = {static_cast<BYTE>(*v), static_cast<BYTE>(*v >> 8),
                         static_cast<BYTE>(*v >> 16), static_cast<BYTE>(*v >> 24)};
        } else if (startsWithIgnoringAsciiCase(rest, "hex")) {
            readHexValue(rest.substr(3), item);
        } else {
            fail(line, "unknown value data " + excerpt(rest));
        }
    }

    // After "hex": ":" for REG_BINARY or "(type):", then comma-separated bytes that may
    // continue over further lines, each line but the last ending in a backslash. The further
    // lines join the item's source.
    void readHexValue(std::string_view rest, RegistryItem& item) {
        const int line = lines_.number();
        item.type = REG_BINARY;
        if (!rest.empty() && rest.front() == '(') {
            const std::size_t close = rest.find(')');
            const auto type = close == std::string_view::npos
                                  ? std::nullopt
                                  : parseHex(rest.substr(1, close - 1), 8);
            if (!type)
                fail(line, "hex(type) needs a type of 1 to 8 hex digits");
            item.type = *type;
            rest.remove_prefix(close + 1);
        }
        if (rest.empty() || rest.front() != ':')
            fail(line, "hex data without : before the bytes");
        rest.remove_prefix(1);

        std::string bytes;
        for (;;) {
            readHexBytes(rest, bytes, lines_.number());
            if (!continues_)
                break;
            if (lines_.atEnd())
                fail(lines_.number(), "hex data continued past the end of the file");
            const std::string_view next = lines_.take();
            *item.source += '\n';
            *item.source += next;
            rest = next;
        }
        if (doc_.format == RegistryFormat::Version5 && isStringType(item.type))
            bytes = utf16leToUtf8(bytes);
        item.data.assign(bytes.begin(), bytes.end());
    }

    // The bytes on one line of hex data; sets continues_ when the line ends in a backslash.
    // A comma may end a line; two commas in a row are a fault.
    void readHexBytes(std::string_view piece, std::string& bytes, int line) {
        piece = trimmed(piece);
        continues_ = !piece.empty() && piece.back() == '\\';
        if (continues_)
            piece = trimmed(piece.substr(0, piece.size() - 1));
        while (!piece.empty()) {
            const std::size_t comma = piece.find(',');
            const std::string_view token = trimmed(piece.substr(0, comma));
            const auto byte = parseHex(token, 2);
            if (!byte)
                fail(line, "a hex byte must be 1 or 2 hex digits, not " + excerpt(token));
            bytes += static_cast<char>(*byte);
            if (comma == std::string_view::npos) {
                if (continues_)
                    fail(line, "a continued line of hex data must end with a comma");
                return;
            }
            piece = trimmed(piece.substr(comma + 1));
        }
    }

    Lines lines_;
    RegistryDocument& doc_;
    bool seenKey_ = false;
    bool continues_ = false;
};

}  // namespace

std::variant<RegistryDocument, RegistryParseError> parseRegistry(std::string_view bytes) {
    if (bytes.size() > maxRegistryFileSize)
        return RegistryParseError{0, "the file is larger than " + registryFileLimitText()};
    RegistryDocument document;
    std::string decoded;
    std::string_view text = bytes;
    if (bytes.starts_with(utf16leBom)) {
        document.encoding = RegistryEncoding::Utf16le;
        std::optional<std::size_t> fault;
        decoded = utf16leToUtf8(bytes.substr(utf16leBom.size()), &fault);
        if (fault) {
            const std::string before = utf16leToUtf8(bytes.substr(utf16leBom.size(), *fault));
            const auto line = 1 + std::count(before.begin(), before.end(), '\n');
            return RegistryParseError{static_cast<int>(line), "the text is not valid UTF-16LE"};
        }
        text = decoded;
    } else if (bytes.starts_with(utf8Bom)) {
        document.encoding = RegistryEncoding::Utf8Bom;
        text.remove_prefix(utf8Bom.size());
    }
    // The first line end sets the style the file is written back in; CRLF when there is none.
    const std::size_t firstBreak = text.find('\n');
    const bool crlf =
        firstBreak == std::string_view::npos || (firstBreak > 0 && text[firstBreak - 1] == '\r');
    document.lineEnd = crlf ? "\r\n" : "\n";
    document.endsWithLineEnd = text.ends_with('\n');
    if (document.endsWithLineEnd)
        text.remove_suffix(1);
    try {
        Parser(text, document).run();
    } catch (const Failure& failure) {
        return failure.error;
    }
    return document;
}
