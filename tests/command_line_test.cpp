/*
 * Feeds lists of arguments to parseCommandLine and compares what comes back with expectations
 * written out in tables. The first test pairs each list with the whole Invocation it must give, or
 * with nothing when it must be refused; the helpers build those Invocations, idle and onWayland by
 * starting from run and changing what their modes add. The second test takes refused lists and
 * checks the exact text of the error. A failure prints the arguments as a quoted command line, so
 * the row can be found without counting.
 */
#include "platform/linux/command_line/command_line.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// One row of the table. The arguments leave out the program name, so an empty list is the program
// started bare, which must open the configuration. They are views and own nothing: the rows point
// at string literals, which outlive them.
struct Case {
    std::vector<std::string_view> args;
    std::optional<Invocation> expected;  // nothing: refused with a reason
};

using Settings = std::vector<std::pair<std::string, std::int32_t>>;

// Window 0 stands for no window named, which is free for that use because the parser must refuse
// an id of 0. Fields that are not set here keep the values a new Invocation has, so a row also
// expects the parser to leave them alone. Settings are a list in the order typed, under registry
// names and in stored units; an option given twice leaves one entry, as with -frame-rate 30 and
// then -5, which gives only fps = -5.
Invocation run(RunMode mode, unsigned long window = 0, Settings settings = {},
               std::string display = {}) {
    Invocation invocation;
    invocation.mode = mode;
    invocation.window = window;
    invocation.settings = std::move(settings);
    invocation.display = std::move(display);
    return invocation;
}

// The idle mode, with the idle time it waits for.
Invocation idle(int timeoutSeconds = defaultIdleTimeoutSeconds, std::string display = {},
                std::string lockCommand = {}, int lockAfterSeconds = 0) {
    // A lock command without -lock-after must give a delay of 0, the default here, although a
    // typed -lock-after 0 is refused.
    Invocation invocation = run(RunMode::Idle, 0, {}, std::move(display));
    invocation.idleTimeoutSeconds = timeoutSeconds;
    invocation.lockCommand = std::move(lockCommand);
    invocation.lockAfterSeconds = lockAfterSeconds;
    return invocation;
}

// A run on the Wayland compositor, on `layer`.
Invocation onWayland(RunMode mode, ShellLayer layer = ShellLayer::Overlay) {
    // The layer is Overlay when none is named, so -wayland alone and -wayland -layer overlay
    // expect equal Invocations. Naming a layer is enough to choose Wayland: -layer background
    // needs no -wayland beside it.
    Invocation invocation = run(mode);
    invocation.wayland = true;
    invocation.layer = layer;
    return invocation;
}

// Quotes around each argument keep empty ones and stray blanks visible: an empty value for
// -tail-opaq shows as glowmites '-tail-opaq' ''.
std::string describe(const std::vector<std::string_view>& args) {
    std::string text = "glowmites";
    for (const std::string_view arg : args)
        text += " '" + std::string(arg) + "'";
    return text;
}

TEST(CommandLine, ReadsEveryFormOrRefusesIt) {
    using enum RunMode;
    // Limits are tested from both sides: window id 4294967295 passes and 4294967296 does not, and
    // a timeout of 2147483 seconds passes, which in milliseconds still fits a signed 32-bit
    // integer, while 2147484 does not. Of -root and -window the later wins, but a window id beats
    // -root in either order. The frame rate is set with -frame-rate because -fps is one of the
    // ignored options and takes no value, so the 30 after it is refused as a stray argument.
    const Case cases[] = {
        // The screen-saver letters, after / or -, in either case.
        {{}, run(Configure)},
        {{"/s"}, run(FullScreen)},
        {{"/S"}, run(FullScreen)},
        {{"-s"}, run(FullScreen)},
        {{"/c"}, run(Configure)},
        {{"-C"}, run(Configure)},
        {{"/c:123"}, run(Configure, 123)},
        {{"/c", "0x2a"}, run(Configure, 42)},
        {{"/a"}, run(ChangePassword)},
        {{"/A", "77"}, run(ChangePassword, 77)},
        // Preview windows: decimal as Windows passes them, or hexadecimal.
        {{"/p", "123"}, run(Preview, 123)},
        {{"/p:123"}, run(Preview, 123)},
        {{"-P", "0x1e00007"}, run(Preview, 0x1e00007)},
        {{"/p:0XABCDEF"}, run(Preview, 0xABCDEF)},
        {{"/p", "4294967295"}, run(Preview, 4294967295ul)},
        {{"/p", "007"}, run(Preview, 7)},
        // XScreenSaver's options, with one dash or two.
        {{"-root"}, run(Root)},
        {{"--root"}, run(Root)},
        {{"-window"}, run(OwnWindow)},
        {{"-window-id", "0x400001"}, run(HostWindow, 0x400001)},
        {{"--window-id", "4194305"}, run(HostWindow, 4194305)},
        // As XScreenSaver runs its savers: the daemon with -root, the settings tool's preview
        // with a window id after it, in any order and either spelling.
        {{"-root", "--window-id", "0x402B50"}, run(HostWindow, 0x402B50)},
        {{"--root", "-window-id", "123"}, run(HostWindow, 123)},
        {{"-window-id", "123", "-root"}, run(HostWindow, 123)},
        {{"-root", "-window"}, run(OwnWindow)},
        {{"-window", "--root"}, run(Root)},
        // What XScreenSaver and the X toolkit may add, ignored; -display is honoured.
        {{"-root", "-install", "-visual", "TrueColor", "-fps", "-no-fps", "-sync"}, run(Root)},
        {{"-geometry", "640x480+0+0", "-xrm", "*x: y", "-window"}, run(OwnWindow)},
        {{"-display", ":7", "-root"}, run(Root, 0, {}, ":7")},
        // -display picks the X display of the screen-saver letters too, before or after them.
        {{"/s", "-display", ":1"}, run(FullScreen, 0, {}, ":1")},
        {{"--display", ":1", "/S"}, run(FullScreen, 0, {}, ":1")},
        {{"/p", "123", "-display", ":1"}, run(Preview, 123, {}, ":1")},
        {{"-display", ":1", "/p:123"}, run(Preview, 123, {}, ":1")},
        {{"-display", ":1", "/p", "123"}, run(Preview, 123, {}, ":1")},
        // Settings for the run, in stored units; the last of two counts; alone they open a
        // window of the saver's own, as other savers do.
        {{"-root", "-tail-opaq", "45", "-fsize", "35"},
         run(Root, 0, {{"tail_opaq", 45}, {"fsize", 35}})},
        {{"-frame-rate", "30", "--frame-rate", "-5"}, run(OwnWindow, 0, {{"fps", -5}})},
        {{"-bmode7", "0", "--smode0", "2147483647", "-maxmites", "-2147483648"},
         run(OwnWindow, 0, {{"bmode7", 0}, {"smode0", 2147483647}, {"maxmites", -2147483648}})},
        {{"-baits", "-root"}, run(Root, 0, {{"draw_bait", 1}})},
        {{"-draw-bait", "1", "-no-baits"}, run(OwnWindow, 0, {{"draw_bait", 0}})},
        // The Wayland compositor: full screen unless -window asks for a window.
        {{"-wayland"}, onWayland(FullScreen)},
        {{"--wayland", "-window"}, onWayland(OwnWindow)},
        {{"-layer", "background"}, onWayland(FullScreen, ShellLayer::Background)},
        {{"-wayland", "-layer", "overlay"}, onWayland(FullScreen)},
        // The program's own commands.
        {{"-idle"}, idle()},
        {{"--idle", "-timeout", "5"}, idle(5)},
        {{"-timeout", "2147483", "-display", ":3", "-idle"}, idle(2147483, ":3")},
        {{"-idle", "-lock-command", "swaylock -f", "-lock-after", "30"},
         idle(defaultIdleTimeoutSeconds, {}, "swaylock -f", 30)},
        {{"-lock-command", "xsecurelock", "-idle"},
         idle(defaultIdleTimeoutSeconds, {}, "xsecurelock")},

        {{"--help"}, run(Help)},
        {{"-h"}, run(Help)},
        {{"-root", "--help"}, run(Help)},
        {{"--version"}, run(Version)},
        {{"--add-to-xscreensaver"}, run(AddToXScreenSaver)},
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
        {{"-tail-opaq"}, std::nullopt},
        {{"-tail-opaq", "abc"}, std::nullopt},
        {{"-tail-opaq", "4.5"}, std::nullopt},
        {{"-tail-opaq", " 45"}, std::nullopt},
        {{"-tail-opaq", "45x"}, std::nullopt},
        {{"-tail-opaq", ""}, std::nullopt},
        {{"-maxmites", "2147483648"}, std::nullopt},
        {{"-maxmites", "-2147483649"}, std::nullopt},
        {{"-fps", "30"}, std::nullopt},
        {{"-bmode8", "1"}, std::nullopt},
        {{"-tail_opaq", "45"}, std::nullopt},
        {{"-visual"}, std::nullopt},
        {{"-display"}, std::nullopt},
        {{"-root", "extra"}, std::nullopt},
        {{"-root", "/s"}, std::nullopt},
        {{"--add-to-xscreensaver", "-root"}, std::nullopt},
        {{"--"}, std::nullopt},
        {{"-window-id"}, std::nullopt},
        {{"-window-id", "none"}, std::nullopt},
        {{"-window-id", "1", "2"}, std::nullopt},
        {{"-roots"}, std::nullopt},
        {{"---root"}, std::nullopt},
        {{"-wayland", "-root"}, std::nullopt},
        {{"-layer", "background", "-window-id", "12"}, std::nullopt},
        {{"-layer", "top"}, std::nullopt},
        {{"-layer"}, std::nullopt},
        {{"-timeout", "5"}, std::nullopt},
        {{"-idle", "-timeout"}, std::nullopt},
        {{"-idle", "-timeout", "0"}, std::nullopt},
        {{"-idle", "-timeout", "-5"}, std::nullopt},
        {{"-idle", "-timeout", "1.5"}, std::nullopt},
        {{"-idle", "-timeout", "2147484"}, std::nullopt},
        {{"-idle", "-root"}, std::nullopt},
        {{"-idle", "-window-id", "12"}, std::nullopt},
        {{"-idle", "-window"}, std::nullopt},
        {{"-idle", "-wayland"}, std::nullopt},
        {{"-idle", "-fsize", "30"}, std::nullopt},
        {{"-idle", "/p", "12"}, std::nullopt},
        {{"/c", "-idle"}, std::nullopt},
        {{"-idle", "-lock-after", "30"}, std::nullopt},
        {{"-idle", "-lock-command", "x", "-lock-after", "0"}, std::nullopt},
        {{"-idle", "-lock-command", ""}, std::nullopt},
        {{"-idle", "-lock-command"}, std::nullopt},
        {{"-lock-command", "swaylock"}, std::nullopt},
        {{"-window", "-lock-after", "5"}, std::nullopt},
        {{"-layer", "background", "-window"}, std::nullopt},
        {{"-window", "-layer", "overlay"}, std::nullopt},
        {{"/c", "-display", ":1"}, std::nullopt},
        {{"-display", ":1", "/a"}, std::nullopt},
        {{"/s", "-display"}, std::nullopt},
        {{"/s", "-display", ":1", "extra"}, std::nullopt},
    };
    for (const Case& c : cases) {
        const ParsedCommandLine parsed = parseCommandLine(c.args);
        // EXPECT rather than ASSERT, so that one wrong row does not hide the rows after it.
        EXPECT_EQ(parsed.invocation, c.expected) << describe(c.args);
        // An error text must be there exactly when the list is refused: this catches a refusal
        // without a reason as well as a message left beside an accepted Invocation.
        EXPECT_EQ(parsed.error.empty(), c.expected.has_value())
            << describe(c.args) << ": " << parsed.error;
    }
}

// An error shows what the user typed on one line that a terminal cannot act on, and cuts what
// is too long to read, saying how much it left out.
TEST(CommandLine, ErrorsShowArgumentsEscapedAndCut) {
    // 102400 characters, of which the error shows 200 and counts the other 102200. It is declared
    // before the table because a row holds only a view of it.
    const std::string longArgument(100 * 1024, '7');
    // Newline, carriage return and escape appear by their short names, and the byte 9B, which some
    // terminals take as the start of a control sequence, as \x9b. Its literal is split in two
    // because a hexadecimal escape would otherwise take the 1 after it as a further digit.
    const struct {
        std::vector<std::string_view> args;
        std::string error;
    } cases[] = {
        {{"-fsize", "1\n2"},
         "-fsize: \"1\\n2\" is not a whole number from -2147483648 to 2147483647"},
        {{"-fsize", "\x1b[2J\x1b[31mRED"},
         "-fsize: \"\\e[2J\\e[31mRED\" is not a whole number from -2147483648 to 2147483647"},
        {{"-fsize", longArgument},
         "-fsize: \"" + std::string(200, '7') +
             "... (102200 more bytes)\" is not a whole number from -2147483648 to 2147483647"},
        {{"-root\r"}, "unknown option \"-root\\r\""},
        {{"/p",
          "\x9b"
          "1"},
         "\"\\x9b1\" is not a window id"},
    };
    // The whole text is compared, so a change of wording in the parser has to be made here too.
    for (const auto& c : cases)
        EXPECT_EQ(parseCommandLine(c.args).error, c.error) << describe(c.args);
}

}  // namespace
