// Outside text echoed in a message: one line, nothing a terminal acts on, never overlong.

#include "util/printable_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(PrintableText, EscapesWhatATerminalWouldActOn) {
    const struct {
        std::string text;
        std::string shown;
    } cases[] = {
        {"plain -_/.:~ text", "plain -_/.:~ text"},
        {"1\n2", "1\\n2"},
        {"a\r\tb", "a\\r\\tb"},
        {"\x1b[2J\x1b[31mRED", "\\e[2J\\e[31mRED"},
        {std::string("nul\0bell\a", 9), "nul\\x00bell\\x07"},
        {"del\x7f", "del\\x7f"},
        // UTF-8 text stays; C1 controls (CSI is U+009B) and bytes that are not UTF-8 do not.
        {"caf\xc3\xa9 \xe2\x80\xa6 \xf0\x9f\x90\x9b", "caf\xc3\xa9 \xe2\x80\xa6 \xf0\x9f\x90\x9b"},
        {"\xc2\x9b"
         "31m",
         "\\xc2\\x9b31m"},
        {"\x9b"
         "31m",
         "\\x9b31m"},
        {"\xc0\xaf \xed\xa0\x80 \xf4\x90\x80\x80",
         "\\xc0\\xaf \\xed\\xa0\\x80 \\xf4\\x90\\x80\\x80"},
        {"cut \xe2\x80", "cut \\xe2\\x80"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(printableText(c.text), c.shown) << c.text;
}

TEST(PrintableText, CutsLongTextAndSaysHowMuchWasCut) {
    EXPECT_EQ(printableText(std::string(100 * 1024, 'x')),
              std::string(longestEchoedText, 'x') + "... (102200 more bytes)");
    EXPECT_EQ(printableText(std::string(longestEchoedText, 'x')),
              std::string(longestEchoedText, 'x'));
    // Never inside a character: the cut comes before the one that does not fit.
    EXPECT_EQ(printableText("ab\xc3\xa9", 3), "ab... (2 more bytes)");
    // The limit counts the text's own bytes, not the escapes that show them.
    EXPECT_EQ(printableText("\n\n\n\n", 2), "\\n\\n... (2 more bytes)");
}

}  // namespace
