#include "platform/x11/command_line.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct Case {
    std::vector<std::string_view> args;
    std::optional<Invocation> expected;  // nothing: refused with a reason
};

std::string describe(const std::vector<std::string_view>& args) {
    std::string text = "glowmites";
    for (const std::string_view arg : args)
        text += " '" + std::string(arg) + "'";
    return text;
}

TEST(CommandLine, ReadsEveryFormOrRefusesIt) {
    using enum RunMode;
    const Case cases[] = {
        // The screen-saver letters, after / or -, in either case.
        {{}, Invocation{Configure}},
        {{"/s"}, Invocation{FullScreen}},
        {{"/S"}, Invocation{FullScreen}},
        {{"-s"}, Invocation{FullScreen}},
        {{"/c"}, Invocation{Configure}},
        {{"-C"}, Invocation{Configure}},
        {{"/c:123"}, Invocation{Configure, 123}},
        {{"/c", "0x2a"}, Invocation{Configure, 42}},
        {{"/a"}, Invocation{ChangePassword}},
        {{"/A", "77"}, Invocation{ChangePassword, 77}},
        // Preview windows: decimal as Windows passes them, or hexadecimal.
        {{"/p", "123"}, Invocation{Preview, 123}},
        {{"/p:123"}, Invocation{Preview, 123}},
        {{"-P", "0x1e00007"}, Invocation{Preview, 0x1e00007}},
        {{"/p:0XABCDEF"}, Invocation{Preview, 0xABCDEF}},
        {{"/p", "4294967295"}, Invocation{Preview, 4294967295ul}},
        {{"/p", "007"}, Invocation{Preview, 7}},
        // XScreenSaver's options, with one dash or two.
        {{"-root"}, Invocation{Root}},
        {{"--root"}, Invocation{Root}},
        {{"-window"}, Invocation{OwnWindow}},
        {{"-window-id", "0x400001"}, Invocation{HostWindow, 0x400001}},
        {{"--window-id", "4194305"}, Invocation{HostWindow, 4194305}},
        // Refused.
        {{"/x"}, std::nullopt},
        {{"s"}, std::nullopt},
        {{"/"}, std::nullopt},
        {{"/save"}, std::nullopt},
        {{"/s", "123"}, std::nullopt},
        {{"/s:123"}, std::nullopt},
        {{"/p"}, std::nullopt},
        {{"/p:"}, std::nullopt},
        {{"/p", "abc"}, std::nullopt},
        {{"/p", "12a"}, std::nullopt},
        {{"/p", "-5"}, std::nullopt},
        {{"/p", "0"}, std::nullopt},
        {{"/p", "0x"}, std::nullopt},
        {{"/p", "4294967296"}, std::nullopt},
        {{"/p", "0x100000000"}, std::nullopt},
        {{"/p", " 12"}, std::nullopt},
        {{"/p", "12", "extra"}, std::nullopt},
        {{"/c:x"}, std::nullopt},
        {{"-root", "-window"}, std::nullopt},
        {{"-window-id"}, std::nullopt},
        {{"-window-id", "none"}, std::nullopt},
        {{"-window-id", "1", "2"}, std::nullopt},
        {{"-roots"}, std::nullopt},
        {{"---root"}, std::nullopt},
    };
    for (const Case& c : cases) {
        const ParsedCommandLine parsed = parseCommandLine(c.args);
        EXPECT_EQ(parsed.invocation, c.expected) << describe(c.args);
        EXPECT_EQ(parsed.error.empty(), c.expected.has_value())
            << describe(c.args) << ": " << parsed.error;
    }
}

}  // namespace
