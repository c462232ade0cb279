/*
 * Pins down how the text of a registry export becomes a document, how the document is searched and
 * edited, and how it turns back into text. Readable text goes through parsed(), while the error
 * test calls parseRegistry itself to see the line and reason. Lookups give the state left after
 * the items have been applied in file order, so a later line can override or delete an earlier
 * one. Strings in a document are UTF-8 whatever the file's encoding, and an unedited document must
 * be written back as it was read.
 */
#include "platform/linux/registry/registry_document.h"

#include <gtest/gtest.h>

#include <sstream>

#include "platform/registry.h"

namespace {

using namespace std::string_literals;

// The key that the lookups and edits in these tests aim at. Its backslashes stand single in a
// [section] line; in quoted names and strings the file doubles them.
constexpr const char* key = "HKEY_CURRENT_USER\\Software\\Glowmites\\2.0";

// Spells out the key: {K} as it is written, {k} in other letter cases.
std::string expand(std::string text) {
    const std::pair<std::string, std::string> names[] = {
        {"{K}", key}, {"{k}", "hkey_current_user\\software\\GLOWMITES\\2.0"}};
    for (const auto& [placeholder, name] : names) {
        // Searches from the start again after each replacement. This ends because neither spelling
        // of the key contains a placeholder.
        for (std::size_t at; (at = text.find(placeholder)) != std::string::npos;)
            text.replace(at, placeholder.size(), name);
    }
    return text;
}

// UTF-16LE of ASCII text, with its byte-order mark: how the editor writes version 5 exports.
std::string utf16File(std::string_view ascii) {
    std::string out = "\xFF\xFE";
    for (char c : ascii) {
        // Low byte first, then a zero high byte, so "R" becomes 52 00. This holds for ASCII only:
        // the bytes of a longer UTF-8 character would each turn into a character of their own.
        out += c;
        out += '\0';
    }
    return out;
}

// Unwraps a successful parse. On an error it records a test failure with the line and reason and
// returns an empty document, so the caller carries on; lookups in that document can give null,
// which is why callers assert on the pointer before using it.
RegistryDocument parsed(std::string_view text) {
    auto result = parseRegistry(text);
    if (auto* error = std::get_if<RegistryParseError>(&result)) {
        ADD_FAILURE() << "line " << error->line << ": " << error->reason << "\n" << text;
        return {};
    }
    return std::get<RegistryDocument>(result);
}

// Copies the characters with no terminator added. A string literal with the s suffix keeps its
// written NUL, so bytes("abc\0"s) gives four bytes, while bytes("ab") gives two and stands for
// unterminated data.
std::vector<BYTE> bytes(std::string_view s) {
    return {s.begin(), s.end()};
}

// Shows data in a failure message as hex numbers. The cast to int matters, since a BYTE sent to
// the stream directly would come out as a character.
std::string printable(const std::vector<BYTE>& data) {
    std::ostringstream out;
    for (BYTE b : data)
        out << std::hex << static_cast<int>(b) << ' ';
    return out.str();
}

// One value as the file spells it and the type and bytes it must have in the document. `line` may
// span several lines of the file when hex data is continued with a backslash.
struct ValueCase {
    const char* header;
    const char* line;  // the value's lines, in the key's section
    DWORD type;
    std::vector<BYTE> data;
};

TEST(RegistryDocument, ReadsEveryValueForm) {
    const std::string v5 = "Windows Registry Editor Version 5.00";
    // A dword is stored low byte first, so 1e becomes 1e 00 00 00. Under the version 5 header, hex
    // data of a string type is UTF-16LE and is converted: 41,00,e9,00,00,00 is A, e acute and NUL,
    // stored as 41 c3 a9 00. Plain hex is binary and stays as it is, and under REGEDIT4 string
    // data is taken byte for byte, so 61,00,00 keeps its three bytes.
    const ValueCase cases[] = {
        {"REGEDIT4", "\"v\"=dword:0000001e", REG_DWORD, {0x1e, 0, 0, 0}},
        {"REGEDIT4", "\"v\"=dword:1E", REG_DWORD, {0x1e, 0, 0, 0}},
        {"REGEDIT4", "\"v\"=dword:fffffffe", REG_DWORD, {0xfe, 0xff, 0xff, 0xff}},
        {"REGEDIT4", "\"v\" = dword:2", REG_DWORD, {2, 0, 0, 0}},
        {"REGEDIT4", "\"v\"=\"abc\"", REG_SZ, bytes("abc\0"s)},
        {"REGEDIT4", "\"v\"=\"a\\\\b\\\"c\"", REG_SZ, bytes("a\\b\"c\0"s)},
        {"REGEDIT4", "\"v\"=\"\"", REG_SZ, {0}},
        {"REGEDIT4", "\"v\"=hex:01,02,03,04", REG_BINARY, {1, 2, 3, 4}},
        {"REGEDIT4", "\"v\"=hex:", REG_BINARY, {}},
        {"REGEDIT4", "\"v\"=hex:1, 2 ,ff,", REG_BINARY, {1, 2, 0xff}},
        {"REGEDIT4", "\"v\"=hex(b):01,00,00,00,00,00,00,00", REG_QWORD, {1, 0, 0, 0, 0, 0, 0, 0}},
        {"REGEDIT4", "\"v\"=HEX(0):", REG_NONE, {}},
        {"REGEDIT4", "\"v\"=hex(7):61,00,00", REG_MULTI_SZ, {'a', 0, 0}},
        {"REGEDIT4", "\"v\"=hex:01,02,\\\r\n  03,04", REG_BINARY, {1, 2, 3, 4}},
        {"REGEDIT4", "\"v\"=hex:\\\r\n  01,\\\r\n\r\n", REG_BINARY, {1}},
        {v5.c_str(), "\"v\"=hex(2):41,00,e9,00,00,00", REG_EXPAND_SZ, bytes("A\xC3\xA9\0"s)},
        {v5.c_str(), "\"v\"=hex(7):61,00,00,00,00,00", REG_MULTI_SZ, {'a', 0, 0}},
        {v5.c_str(), "\"v\"=hex:41,00", REG_BINARY, {'A', 0}},
    };
    for (const ValueCase& c : cases) {
        const std::string text =
            std::string(c.header) + "\r\n\r\n[" + key + "]\r\n" + c.line + "\r\n";
        const RegistryDocument document = parsed(text);
        const RegistryItem* value = findValue(document, key, "v");
        // The checks below read through the pointer, so a value that was not found has to end the
        // test here.
        ASSERT_NE(value, nullptr) << c.line;
        EXPECT_EQ(value->type, c.type) << c.line;
        EXPECT_EQ(value->data, c.data) << c.line << ": " << printable(value->data);
    }
}

// Sections in file order and what must hold for the key once they have been applied. An empty `v`
// means that the value must be absent, which is possible while the key itself exists.
struct ResolutionCase {
    const char* sections;  // after the header line
    bool keyExists;
    std::optional<BYTE> v;  // the first byte of value "v" of the key, if it is there
};

TEST(RegistryDocument, LaterItemsOverrideEarlierOnes) {
    // Names match in any letter case. Deleting a key takes the keys and values below it along, and
    // a value line under a [-key] section has no effect. A key also exists when only a key below
    // it is listed, but {K}1 merely starts with the same characters and does not count: a
    // backslash has to follow the name.
    const ResolutionCase cases[] = {
        {"[{K}]\n\"v\"=hex:01", true, 1},
        {"[{K}]\n\"v\"=hex:01\n\"V\"=hex:02", true, 2},
        {"[{K}]\n\"v\"=hex:01\n[{K}]\n\"v\"=hex:03", true, 3},
        {"[{k}]\n\"V\"=hex:04", true, 4},
        {"[{K}]\n\"v\"=hex:01\n\"v\"=-", true, std::nullopt},
        {"[{K}]\n\"v\"=hex:01\n[-{k}]", false, std::nullopt},
        {"[{K}]\n\"v\"=hex:01\n[-HKEY_CURRENT_USER\\Software\\Glowmites]", false, std::nullopt},
        {"[{K}]\n\"v\"=hex:01\n[-{K}\\Sub]", true, 1},
        {"[{K}]\n\"v\"=hex:01\n[-{K}]\n[{K}]\n\"w\"=hex:02", true, std::nullopt},
        {"[-{K}]\n\"v\"=hex:01", false, std::nullopt},
        {"[{K}\\Sub]\n\"v\"=hex:01", true, std::nullopt},
        {"[{K}1]\n\"v\"=hex:01", false, std::nullopt},
        {"[HKEY_LOCAL_MACHINE\\Software\\Glowmites\\2.0]\n\"v\"=hex:01", false, std::nullopt},
        {"[{K}]\n[Other]\n\"v\"=hex:01", true, std::nullopt},
    };
    for (const ResolutionCase& c : cases) {
        const std::string text = expand(std::string("REGEDIT4\n") + c.sections + "\n");
        const RegistryDocument document = parsed(text);
        EXPECT_EQ(keyExists(document, key), c.keyExists) << text;
        const RegistryItem* value = findValue(document, key, "v");
        // Presence is compared first, and with an assert, so that the first byte is read only when
        // both sides have a value.
        ASSERT_EQ(value != nullptr, c.v.has_value()) << text;
        if (value) {
            EXPECT_EQ(value->data.at(0), *c.v) << text;
        }
    }
}

// A text that must be refused. It is a std::string because some cases contain NUL bytes, at which
// a plain character pointer would end.
struct ErrorCase {
    std::string text;
    int line;
    const char* reason;  // a part of the reason
};

TEST(RegistryDocument, ReportsWhereAndWhyAFileCannotBeRead) {
    const std::string top = "REGEDIT4\r\n\r\n[" + std::string(key) + "]\r\n";  // lines 1-3
    const ErrorCase cases[] = {
        {"", 1, "first line"},
        {"REGEDIT5\r\n", 1, "first line"},
        {"\r\nREGEDIT4\r\n", 1, "first line"},
        {"REGEDIT4\r\n\"v\"=dword:1\r\n", 2, "before the first [key]"},
        {"REGEDIT4\r\n[HKEY_CURRENT_USER\\Software\r\n", 2, "closing ]"},
        {"REGEDIT4\r\n[]\r\n", 2, "without a key name"},
        {"REGEDIT4\r\n[-]\r\n", 2, "without a key name"},
        {top + "junk\r\n", 4, "unexpected text 'junk'"},
        {top + "\"v=dword:1\r\n", 4, "closing quote"},
        {top + "\"v\\\"=dword:1\r\n", 4, "closing quote"},
        {top + "\"v\"dword:1\r\n", 4, "without ="},
        {top + "\"v\"=\r\n", 4, "without data"},
        {top + "\"v\"=\"a\\qb\"\r\n", 4, "unknown escape \\q"},
        {top + "\"v\"=\"abc\" x\r\n", 4, "unexpected text 'x'"},
        {top + "\"v\"=dword:\r\n", 4, "1 to 8 hex digits"},
        {top + "\"v\"=dword:123456789\r\n", 4, "1 to 8 hex digits"},
        {top + "\"v\"=dword:12x\r\n", 4, "1 to 8 hex digits"},
        {top + "\"v\"=qword:1\r\n", 4, "unknown value data"},
        {top + "\"v\"=hex 01\r\n", 4, "without :"},
        {top + "\"v\"=hex(:01\r\n", 4, "hex(type)"},
        {top + "\"v\"=hex(zz):01\r\n", 4, "hex(type)"},
        {top + "\"v\"=hex(123456789):01\r\n", 4, "hex(type)"},
        {top + "\"v\"=hex:0g\r\n", 4, "hex byte"},
        {top + "\"v\"=hex:100\r\n", 4, "hex byte"},
        {top + "\"v\"=hex:01,,02\r\n", 4, "hex byte"},
        {top + "\"v\"=hex:01\\\r\n  02\r\n", 4, "must end with a comma"},
        {top + "\"v\"=hex:01,\\\r\n  02,\\\r\n  zz\r\n", 6, "not 'zz'"},
        {top + "\"v\"=hex:01,\\\r\n", 4, "past the end of the file"},
        {top + "\"v\"=hex:01,\\", 4, "past the end of the file"},
        {utf16File("Windows Registry Editor Version 5.00\r\n\r\n[k]\r\n") + "\x00\xD8\r\0\n\0"s, 4,
         "not valid UTF-16LE"},
        {utf16File("Windows Registry Editor Version 5.00\r\n") + "\x41"s, 2, "not valid UTF-16LE"},
        {"\xFE\xFF\0R\0E"s, 1, "first line"},
        {top + std::string(maxRegistryFileSize, ';'), 0, "larger than 1088 KiB"},
    };
    for (const ErrorCase& c : cases) {
        // Calls the parser directly, because parsed() would count the expected error as a test
        // failure.
        const auto result = parseRegistry(c.text);
        const auto* error = std::get_if<RegistryParseError>(&result);
        ASSERT_NE(error, nullptr) << c.text.substr(0, 200);
        // The messages show the first 200 characters only, since the oversized case would
        // otherwise flood the output.
        EXPECT_EQ(error->line, c.line) << c.text.substr(0, 200) << "\n" << error->reason;
        EXPECT_NE(error->reason.find(c.reason), std::string::npos) << c.text.substr(0, 200) << "\n"
                                                                   << error->reason;
    }
}

// Reading and writing without an edit must keep what carries no meaning as well: comments, blank
// lines, spaces around a value, short dwords, and the place where a hex list was broken.
TEST(RegistryDocument, WritesBackTheBytesItRead) {
    const std::string body =
        "; exported by hand\r\n"
        "\r\n"
        "[HKEY_LOCAL_MACHINE\\Software\\Other]\r\n"
        "  \"spaced\" = dword:1   \r\n"
        "@=\"default\"\r\n"
        "\"bin\"=hex:00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,15,16,\\\r\n"
        "  17,18\r\n"
        "\"gone\"=-\r\n"
        "[-HKEY_CURRENT_USER\\Software\\Old]\r\n"
        "\r\n";
    // Drops the carriage returns, which turns the same body into a file with bare \n line ends.
    auto lf = [](std::string s) {
        std::string out;
        for (char c : s) {
            if (c != '\r')
                out += c;
        }
        return out;
    };
    // Taking four characters off the body removes the blank line and the line end before it, so
    // the text stops right after a closing bracket and no line end may be added. In the last two
    // cases the byte-order mark has to survive, and in the last one the two-byte encoding too.
    const std::string cases[] = {
        "REGEDIT4\r\n" + body,
        "REGEDIT4\n" + lf(body),
        "REGEDIT4\r\n" + body.substr(0, body.size() - 4),  // no line end at the end
        "REGEDIT4",
        "\xEF\xBB\xBFREGEDIT4\r\n" + body,
        utf16File("Windows Registry Editor Version 5.00\r\n" + body),
    };
    for (const std::string& text : cases) {
        EXPECT_EQ(serializeRegistry(parsed(text)), text) << text;
    }
}

TEST(RegistryDocument, ExtraCarriageReturnsBelongToTheLineEnd) {
    // However many carriage returns stand before \n, the line is written with the ordinary end: \n
    // in the first case, \r\n in the second.
    const struct {
        std::string text;
        std::string written;
    } cases[] = {
        {"REGEDIT4\n; x\r\r\n", "REGEDIT4\n; x\n"},
        {expand("REGEDIT4\r\r\n[{K}]\r\r\r\n\"v\"=dword:1\r\r\n"),
         expand("REGEDIT4\r\n[{K}]\r\n\"v\"=dword:1\r\n")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(serializeRegistry(parsed(c.text)), c.written);
        // Writing the tidied text a second time must change nothing.
        EXPECT_EQ(serializeRegistry(parsed(c.written)), c.written);
    }
    // Had an extra carriage return stuck to the section line, the key would not be found under its
    // name.
    EXPECT_NE(findValue(parsed(cases[1].text), key, "v"), nullptr);
}

// A value to store, with its expected spelling in a REGEDIT4 file of plain bytes. The other
// combinations of format and encoding are checked by reading back alone.
struct WrittenCase {
    std::string name;
    DWORD type;
    std::vector<BYTE> data;
    const char* text;  // the value's line as written, or null to check the reading only
};

TEST(RegistryDocument, WritesValuesInTheEditorsFormsAndReadsThemBack) {
    // Forty bytes need 119 characters as a comma-separated list, more than one line of 80 can
    // take, so this value forces the writer to continue lines.
    std::vector<BYTE> long_(40);
    for (std::size_t i = 0; i < long_.size(); ++i)
        long_[i] = static_cast<BYTE>(i);
    // The short forms are used only when reading them gives back the same bytes. A REG_DWORD of
    // three bytes becomes hex(4), not dword. A string is quoted when it ends in NUL and has no
    // line break inside; "ab" without its NUL must become hex(1), because the quoted form would
    // gain a terminator on reading. An empty name is written as @.
    const WrittenCase cases[] = {
        {"fsize", REG_DWORD, {0x19, 0, 0, 0}, "\"fsize\"=dword:00000019"},
        {"neg", REG_DWORD, {0xff, 0xff, 0xff, 0xff}, "\"neg\"=dword:ffffffff"},
        {"short", REG_DWORD, {1, 2, 3}, "\"short\"=hex(4):01,02,03"},
        {"s", REG_SZ, bytes("a\"b\\\0"s), "\"s\"=\"a\\\"b\\\\\""},
        {"", REG_SZ, bytes("x\0"s), "@=\"x\""},
        {"lines", REG_SZ, bytes("a\nb\0"s), "\"lines\"=hex(1):61,0a,62,00"},
        {"unterminated", REG_SZ, bytes("ab"), "\"unterminated\"=hex(1):61,62"},
        {"inner nul", REG_SZ, bytes("a\0b\0"s), nullptr},
        {"q", REG_QWORD, {1, 0, 0, 0, 0, 0, 0, 0}, "\"q\"=hex(b):01,00,00,00,00,00,00,00"},
        {"empty", REG_BINARY, {}, "\"empty\"=hex:"},
        {"long", REG_BINARY, long_, nullptr},
        {"na\"me\\]", REG_DWORD, {1, 0, 0, 0}, "\"na\\\"me\\\\]\"=dword:00000001"},
        {"caf\xC3\xA9", REG_EXPAND_SZ, bytes("%x%\xC3\xA9\0"s), nullptr},
    };
    // Each format is combined with each encoding, since they are separate settings: the format
    // decides how string data looks in hex, the encoding how the file's characters are stored.
    for (const RegistryFormat format : {RegistryFormat::Regedit4, RegistryFormat::Version5}) {
        for (const RegistryEncoding encoding :
             {RegistryEncoding::Bytes, RegistryEncoding::Utf16le}) {
            RegistryDocument document;
            document.format = format;
            document.encoding = encoding;
            for (const WrittenCase& c : cases)
                setValue(document, key, c.name, c.type, c.data);
            const std::string written = serializeRegistry(document);
            const RegistryDocument reread = parsed(written);
            for (const WrittenCase& c : cases) {
                const RegistryItem* value = findValue(reread, key, c.name);
                ASSERT_NE(value, nullptr) << c.name;
                EXPECT_EQ(value->type, c.type) << c.name;
                EXPECT_EQ(value->data, c.data) << c.name;
            }
            // The expected lines hold for this one combination. A UTF-16 file has zero bytes
            // between the characters, and version 5 would list string data in two-byte units.
            if (format != RegistryFormat::Regedit4 || encoding != RegistryEncoding::Bytes)
                continue;
            for (const WrittenCase& c : cases) {
                if (c.text) {
                    // The line ends on both sides make this a match of a whole line, so a value
                    // that is written with something before or after it does not pass.
                    EXPECT_NE(written.find(std::string("\r\n") + c.text + "\r\n"),
                              std::string::npos)
                        << c.text << "\n"
                        << written;
                }
            }
            std::istringstream lines(written);
            for (std::string line; std::getline(lines, line);)
                EXPECT_LE(line.size(), 81u) << line;  // 80 and the CR
        }
    }
}

TEST(RegistryDocument, VersionFiveWritesStringDataAsUtf16) {
    RegistryDocument document;
    document.format = RegistryFormat::Version5;
    // Two bytes in the document, a and NUL, become four in the file, because each character is
    // widened to a UTF-16 unit.
    setValue(document, key, "e", REG_EXPAND_SZ, bytes("a\0"s));
    EXPECT_NE(serializeRegistry(document).find("\"e\"=hex(2):61,00,00,00"), std::string::npos);
}

TEST(RegistryDocument, ANewDocumentIsWhatTheEditorExports) {
    RegistryDocument document;
    // createKey returns true when it adds the key and false when the key is there already. The
    // exact comparison below also shows that the second call adds no second section.
    EXPECT_TRUE(createKey(document, key));
    EXPECT_FALSE(createKey(document, key));
    setValue(document, key, "a", REG_DWORD, {1, 0, 0, 0});
    // The second value has to go in after the first and ahead of the blank line that closes the
    // section.
    setValue(document, key, "b", REG_DWORD, {2, 0, 0, 0});
    EXPECT_EQ(serializeRegistry(document),
              "REGEDIT4\r\n"
              "\r\n"
              "[HKEY_CURRENT_USER\\Software\\Glowmites\\2.0]\r\n"
              "\"a\"=dword:00000001\r\n"
              "\"b\"=dword:00000002\r\n"
              "\r\n");
}

// A file before and after one edit, both without the header line, which the loop adds. `name` may
// differ in letter case from the name in the file.
struct EditCase {
    const char* before;
    const char* name;
    const char* after;
};

TEST(RegistryDocument, AnEditRewritesOnlyWhatItChanges) {
    // Each sets the value `name` of the key to dword 5.
    const EditCase cases[] = {
        // In place, keeping the spelling of the name.
        {"[{K}]\n; note\n\"FSize\" = dword:1\n\"x\"=hex:01\n\n",  //
         "fsize",                                                 //
         "[{K}]\n; note\n\"FSize\"=dword:00000005\n\"x\"=hex:01\n\n"},
        // The same data keeps its text.
        {"[{K}]\n\"v\" = dword:5\n", "v", "[{K}]\n\"v\" = dword:5\n"},
        // A new value goes after the key's last value, before the blank line.
        {"[{K}]\n\"a\"=hex:01\n\n[Other]\n\"x\"=hex:01\n",  //
         "b",                                               //
         "[{K}]\n\"a\"=hex:01\n\"b\"=dword:00000005\n\n[Other]\n\"x\"=hex:01\n"},
        // ... of its last section.
        {"[{K}]\n\"a\"=hex:01\n[{k}]\n", "b", "[{K}]\n\"a\"=hex:01\n[{k}]\n\"b\"=dword:00000005\n"},
        // After a deletion of the value, so that it takes effect.
        {"[{K}]\n\"v\"=-\n[Other]\n", "v", "[{K}]\n\"v\"=-\n\"v\"=dword:00000005\n[Other]\n"},
        // A deleted key gets a new section at the end.
        {"[{K}]\n\"v\"=hex:01\n[-{K}]\n", "v",
         "[{K}]\n\"v\"=hex:01\n[-{K}]\n\n[{K}]\n\"v\"=dword:00000005\n\n"},
        // So does a key that exists only through a key below it.
        {"[{K}\\Sub]\n\n", "v", "[{K}\\Sub]\n\n[{K}]\n\"v\"=dword:00000005\n\n"},
    };
    for (const EditCase& c : cases) {
        RegistryDocument document = parsed(expand("REGEDIT4\n"s + c.before));
        setValue(document, key, c.name, REG_DWORD, {5, 0, 0, 0});
        EXPECT_EQ(serializeRegistry(document), expand("REGEDIT4\n"s + c.after)) << c.before;
        // Matching text does not prove that the new value counts: placed before a deletion it
        // would be written and still have no effect. The lookup makes sure that 5 is what a reader
        // gets.
        const RegistryItem* value = findValue(document, key, c.name);
        ASSERT_NE(value, nullptr) << c.before;
        EXPECT_EQ(value->data, (std::vector<BYTE>{5, 0, 0, 0})) << c.before;
    }
}

}  // namespace
