// The dialog template and string table the Linux build reads from saver/glowmites.rc, checked
// against the dialog's layout, against what windres makes of the same script, and the reader's
// errors.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/dialog.h"
#include "platform/linux/dialog/dialog_script.h"
#include "platform/linux/dialog/dialog_template.h"
#include "saver/settings.h"
#include "support/child_process.h"

namespace {

// Picks the window class and the exact style bits expected of a control, through classOf and
// styleOf. Label and Centred share a class and differ only in text alignment; the three button
// kinds share a class and differ in style.
enum class Kind { Label, Centred, Field, CheckBox, DefaultButton, Button, Preview };

// One row of the expected table, filled by position, so the order of these members matters. An
// empty text is still compared, unlike a null one, and coordinates are the numbers written in the
// template, not pixels.
struct ExpectedControl {
    Kind kind;
    const char* text;  // nullptr: not checked
    int id;
    int x, y, width, height;
};

// Bits that every expected control style starts from, whether or not the script spells them out.
constexpr DWORD child = WS_CHILD | WS_VISIBLE;

// The result is compared for equality with the style that was read, so a missing bit and an extra
// bit both fail. SS_LEFT and BS_PUSHBUTTON are zero in Win32 and only document the intended type.
DWORD styleOf(Kind kind) {
    switch (kind) {
        case Kind::Label:
            return child | WS_GROUP | SS_LEFT;
        case Kind::Centred:
            return child | WS_GROUP | SS_CENTER;
        case Kind::Field:
            return child | WS_BORDER | WS_TABSTOP | ES_NUMBER | ES_AUTOHSCROLL;
        case Kind::CheckBox:
            return child | WS_TABSTOP | BS_AUTOCHECKBOX;
        case Kind::DefaultButton:
            return child | WS_GROUP | WS_TABSTOP | BS_DEFPUSHBUTTON;
        case Kind::Button:
            return child | WS_TABSTOP | BS_PUSHBUTTON;
        case Kind::Preview:
            return child | WS_CLIPSIBLINGS;
    }
    // Reached only by a value outside the enumerators, since each case returns.
    return 0;
}

// The spelling matters here: the table test compares class names with case, while the windres test
// ignores it. The default branch covers CheckBox, DefaultButton and Button, which Win32 tells
// apart by style bits within one class.
const char* classOf(Kind kind) {
    switch (kind) {
        case Kind::Label:
        case Kind::Centred:
            return "Static";
        case Kind::Field:
            return "Edit";
        case Kind::Preview:
            return "GlowmitesPreview";
        default:
            return "Button";
    }
}

// Fits only captions of the standard 80 by 12 size with id -1; the wider centred headings are
// written out in the table. A label is placed 2 units below the top of its field, for example y 47
// beside a field at y 45.
ExpectedControl label(const char* text, int x, int y) {
    return {Kind::Label, text, -1, x, y, 80, 12};
}
// The empty text is checked, so an edit field must carry no initial text in the template.
ExpectedControl field(int id, int x, int y) {
    return {Kind::Field, "", id, x, y, 25, 12};
}

// Returns a reference into the tables behind saverResources(), and callers keep references and
// pointers into it, so those tables must outlive the call. A missing dialog throws, which ends the
// calling test as a failure instead of handing back an empty template.
const DialogTemplate& configureDialog() {
    for (const DialogTemplate& dialog : saverResources().dialogs)
        if (dialog.id == 2003)
            return dialog;
    throw std::logic_error("no dialog 2003");
}

TEST(DialogTemplate, DialogFrame) {
    const DialogTemplate& dialog = configureDialog();
    EXPECT_EQ(dialog.language, 0x0409);
    EXPECT_EQ(dialog.caption, "Glowmites Screen Saver");
    EXPECT_EQ(dialog.x, 34);
    EXPECT_EQ(dialog.y, 32);
    EXPECT_EQ(dialog.width, 420);
    EXPECT_EQ(dialog.height, 332);
    EXPECT_EQ(dialog.fontName, "Helv");
    EXPECT_EQ(dialog.fontPointSize, 8);
    // An exact match, so a new style in the script must be added here too. DS_SETFONT belongs to
    // the set because the template names a font.
    EXPECT_EQ(dialog.style,
              WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT);
}

// Controls are matched by position, not by id, because Windows takes tab order from template
// order. Inserting or moving one control therefore shifts each comparison after it.
TEST(DialogTemplate, ControlsInTemplateOrder) {
    // The third entry leaves its text unchecked because it holds the version, which
    // VersionLineFollowsTheProject compares.
    const std::vector<ExpectedControl> expected = {
        {Kind::Centred, "Glowmites 2.05", -1, 0, 5, 420, 8},
        {Kind::Centred, nullptr, -1, 0, 15, 420, 8},
        {Kind::Centred, nullptr, -1, 0, 25, 420, 8},
        label("Frames per sec:", 10, 47),
        field(1017, 95, 45),
        label("Fast forward speed:", 130, 47),
        field(1016, 215, 45),
        label("Minimum baits:", 10, 62),
        field(1000, 95, 60),
        label("Minimum glowmites:", 130, 62),
        field(1002, 215, 60),
        label("Maximum baits:", 10, 77),
        field(1001, 95, 75),
        label("Maximum glowmites:", 130, 77),
        field(1003, 215, 75),
        {Kind::CheckBox, "Draw baits", 1015, 10, 92, 70, 10},
        label("Glowmite size:", 130, 92),
        field(1004, 215, 90),
        label("Glowmite speed:", 10, 107),
        field(1007, 95, 105),
        label("Glowmite acceleration:", 130, 107),
        field(1008, 215, 105),
        label("Bait speed:", 10, 122),
        field(1005, 95, 120),
        label("Bait acceleration:", 130, 122),
        field(1006, 215, 120),
        label("Color cycle speed:", 10, 137),
        field(1009, 95, 135),
        label("Glow factor:", 130, 137),
        field(1013, 215, 135),
        label("Tail length:", 10, 152),
        field(1010, 95, 150),
        label("Tail width:", 130, 152),
        field(1011, 215, 150),
        label("Tail opacity (0-100):", 10, 167),
        field(1012, 95, 165),
        label("Wind speed:", 130, 167),
        field(1014, 215, 165),
        {Kind::Centred, "Per-swarm mode frequency:", -1, 10, 182, 110, 12},
        {Kind::Centred, "Major mode frequency:", -1, 130, 182, 110, 12},
        label("Normal mode:", 10, 197),
        field(1020, 95, 195),
        label("Bait takes a breather:", 10, 212),
        field(1021, 95, 210),
        label("Bait goes in a loop:", 10, 227),
        field(1022, 95, 225),
        label("Psychadelic tails:", 10, 242),
        field(1023, 95, 240),
        label("Glowing tails:", 10, 257),
        field(1024, 95, 255),
        label("Swarms get hyper:", 10, 272),
        field(1025, 95, 270),
        label("Faded colors:", 10, 287),
        field(1026, 95, 285),
        label("All-Swarm mode:", 130, 197),
        field(1040, 215, 195),
        label("Kill some mites:", 130, 212),
        field(1041, 215, 210),
        label("Create some mites:", 130, 227),
        field(1042, 215, 225),
        label("Wind picks up:", 130, 242),
        field(1043, 215, 240),
        label("Matrix mode:", 130, 257),
        field(1044, 215, 255),
        label("A swarm splits in 2:", 130, 272),
        field(1045, 215, 270),
        label("Two swarms merge:", 130, 287),
        field(1046, 215, 285),
        {Kind::Preview, "", 1200, 250, 45, 160, 120},
        {Kind::Label, "", 1201, 250, 170, 160, 32},
        {Kind::DefaultButton, "OK", 1, 112, 317, 50, 14},
        {Kind::Button, "Restore Defaults", 1100, 177, 317, 70, 14},
        {Kind::Button, "Cancel", 2, 257, 317, 50, 14},
    };
    const std::vector<DialogControl>& controls = configureDialog().controls;
    // Both sizes must be asserted before the loop, which indexes the two lists with one counter. A
    // new control means changing both numbers and adding a row.
    ASSERT_EQ(controls.size(), 73u);
    ASSERT_EQ(expected.size(), 73u);
    for (std::size_t i = 0; i < controls.size(); ++i) {
        const DialogControl& c = controls[i];
        const ExpectedControl& e = expected[i];
        // Names the control by its one-based position and text, since many controls share id -1.
        SCOPED_TRACE("control " + std::to_string(i + 1) + " \"" + c.text + "\"");
        EXPECT_EQ(c.id, e.id);
        EXPECT_EQ(c.className, classOf(e.kind));
        EXPECT_EQ(c.style, styleOf(e.kind));
        // Guards the comparison, because a std::string cannot be compared with a null pointer.
        if (e.text) {
            EXPECT_EQ(c.text, e.text);
        }
        EXPECT_EQ(c.x, e.x);
        EXPECT_EQ(c.y, e.y);
        EXPECT_EQ(c.width, e.width);
        EXPECT_EQ(c.height, e.height);
    }
}

// Index 2 is the third centred line, at y 25. Placing another control before it would make this
// test read the wrong text.
TEST(DialogTemplate, VersionLineFollowsTheProject) {
    EXPECT_EQ(configureDialog().controls[2].text, std::string("Version ") + PROJECT_VERSION_TEXT);
}

// Works from the settings towards the dialog: each setting's dialogId must name a control of a
// type that fits its stored form. A control that no setting refers to is not reported.
TEST(DialogTemplate, EverySettingHasItsControl) {
    for (const SettingValue& value : settingValues) {
        SCOPED_TRACE(value.name);
        const DialogControl* control = nullptr;
        for (const DialogControl& c : configureDialog().controls)
            if (c.id == value.dialogId)
                control = &c;
        // Must stop the test here, as the checks below dereference the pointer.
        ASSERT_NE(control, nullptr);
        if (value.form == StoredForm::Flag) {
            // The mask keeps just the button type from the low bits, so WS_TABSTOP and the other
            // window styles do not affect the result.
            EXPECT_EQ(control->style & BS_TYPEMASK, BS_AUTOCHECKBOX);
        } else {
            EXPECT_EQ(control->className, "Edit");
        }
    }
}

TEST(DialogTemplate, SaverNameString) {
    ASSERT_EQ(saverResources().strings.size(), 1u);
    EXPECT_EQ(saverResources().strings[0].id, 1);
    EXPECT_EQ(saverResources().strings[0].language, 0x0409);

    // The starting text has nine characters, the same as the expected name, so the returned length
    // alone would not show that the buffer was overwritten; the string comparison does.
    char name[40] = "unchanged";
    EXPECT_EQ(LoadStringA(nullptr, 1, name, sizeof name), 9);
    EXPECT_STREQ(name, "Glowmites");
    // The size counts the terminator: a buffer of 4 receives "Glo" plus the null, and the result
    // is 3.
    EXPECT_EQ(LoadStringA(nullptr, 1, name, 4), 3);
    EXPECT_STREQ(name, "Glo");
    // An id that is not in the table yields 0.
    EXPECT_EQ(LoadStringA(nullptr, 2, name, sizeof name), 0);
}

// windres compiles the script the Windows build uses; its own reading, written back as a
// script, must give the same tables as the Linux build's reading.
TEST(DialogTemplate, WindresReadsTheSameTemplate) {
    const std::string windres = "x86_64-w64-mingw32-windres";
    // The shell's command -v exits with a nonzero status when the tool is not on the PATH; the
    // test is then skipped rather than failed, so machines without MinGW can still run the suite.
    if (runCommand({"sh", "-c", "command -v " + windres}) != 0)
        GTEST_SKIP() << windres << " is not installed";
    const std::string saverDir = std::filesystem::path(RESOURCE_SCRIPT).parent_path().string();
    // The process id keeps test runs going on at the same time out of each other's files.
    const auto dir =
        std::filesystem::temp_directory_path() / ("glowmites-windres-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string compiled = (dir / "glowmites.res").string();
    const std::string decompiled = (dir / "glowmites.rc").string();
    // First half of the round trip, script to binary resource. The generated directory and the
    // script's own directory are both passed as include paths.
    ASSERT_EQ(
        runCommand({windres, "-I", GENERATED_DIR, "-I", saverDir, RESOURCE_SCRIPT, "-o", compiled}),
        0);
    // Second half, binary back to script. windres picks the formats from the .res and .rc
    // extensions, so the file names above matter.
    ASSERT_EQ(runCommand({windres, "-i", compiled, "-o", decompiled}), 0);
    const ResourceScript theirs = readResourceScript(decompiled, {});
    // The parsed tables are already in memory, so the files can go before the comparisons, where a
    // failed ASSERT would leave the test early.
    std::filesystem::remove_all(dir);

    const ResourceScript& ours = saverResources();
    ASSERT_EQ(theirs.dialogs.size(), ours.dialogs.size());
    for (std::size_t d = 0; d < ours.dialogs.size(); ++d) {
        const DialogTemplate& a = ours.dialogs[d];
        const DialogTemplate& b = theirs.dialogs[d];
        EXPECT_EQ(a.id, b.id);
        EXPECT_EQ(a.language, b.language);
        EXPECT_EQ(a.style, b.style);
        EXPECT_EQ(a.caption, b.caption);
        EXPECT_EQ(a.fontName, b.fontName);
        EXPECT_EQ(a.fontPointSize, b.fontPointSize);
        // Comparing the four numbers as one vector prints the whole rectangle when any of them
        // differs.
        EXPECT_EQ(std::vector({a.x, a.y, a.width, a.height}),
                  std::vector({b.x, b.y, b.width, b.height}));
        ASSERT_EQ(a.controls.size(), b.controls.size());
        for (std::size_t i = 0; i < a.controls.size(); ++i) {
            const DialogControl& p = a.controls[i];
            const DialogControl& q = b.controls[i];
            SCOPED_TRACE("control " + std::to_string(i + 1));
            EXPECT_EQ(p.text, q.text);
            // For example, -1 on one side and 65535 on the other both become 0xFFFF.
            EXPECT_EQ(p.id & 0xFFFF, q.id & 0xFFFF);  // a DIALOG keeps 16-bit identifiers
            // Windows matches class names without regard to case, so a difference such as "Button"
            // against "BUTTON" is not an error.
            EXPECT_EQ(strcasecmp(p.className.c_str(), q.className.c_str()), 0);
            EXPECT_EQ(p.style, q.style);
            EXPECT_EQ(std::vector({p.x, p.y, p.width, p.height}),
                      std::vector({q.x, q.y, q.width, q.height}));
        }
    }
    ASSERT_EQ(theirs.strings.size(), ours.strings.size());
    EXPECT_EQ(theirs.strings[0].text, ours.strings[0].text);
    EXPECT_EQ(theirs.strings[0].language, ours.strings[0].language);
}

TEST(ResourceScriptReader, ReportsWhereAScriptIsWrong) {
    const std::string dialogStart = "1 DIALOG 0, 0, 10, 10\nBEGIN\n";
    const struct {
        std::string script;
        std::string message;
    } cases[] = {
        {dialogStart + "CONTROL \"a\", 5, \"Static\", WS_NOPE, 0, 0, 1, 1\nEND\n",
         "t.rc:3: unknown name WS_NOPE"},
        {dialogStart + "CONTROL \"a, 5\nEND\n", "t.rc:3: unterminated string"},
        {dialogStart + "LTEXT \"a\", 5, 0, 0, 1, 1\nEND\n",
         "t.rc:3: only CONTROL statements are supported in a dialog"},
        {dialogStart + "CONTROL \"a\", 5, \"Static\", 0, 0, 0, 1\nEND\n", "t.rc:4: expected ','"},
        {dialogStart + "CONTROL \"a\", 5, \"Static\", 0, 0, 0, 1, 1\n", "t.rc:3: expected END"},
        {"#include \"missing.h\"\n", "t.rc:1: cannot find include file \"missing.h\""},
        {"\n#if 1\n#endif\n", "t.rc:2: unsupported directive #if"},
        {"#define SIZE(x) x\n", "t.rc:1: macros with parameters are not supported"},
        {"/* open\n\n", "t.rc:1: unterminated comment"},
        {"1 MENU\n", "t.rc:1: expected DIALOG, LANGUAGE or STRINGTABLE"},
        {"STRINGTABLE\nBEGIN\n 1 2\nEND\n", "t.rc:3: expected a string"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        try {
            parseResourceScript(c.script, "t.rc", {});
            // Reached only when parsing did not throw. The failure is not fatal, so the remaining
            // cases still run.
            ADD_FAILURE() << "no error";
        } catch (const ResourceScriptError& error) {
            // rfind with position 0 tests for a prefix, so the error may carry more text after the
            // expected message.
            EXPECT_EQ(std::string(error.what()).rfind(c.message, 0), 0u) << error.what();
        }
    }
}

// Covers syntax such as braces in place of BEGIN and END, DISCARDABLE, both comment forms and a
// macro that expands to a string.
TEST(ResourceScriptReader, ReadsMacrosStringsAndExpressions) {
    const ResourceScript script = parseResourceScript(
        "#define NAME \"say \"\"hi\"\"\\n\"  // a string macro\n"
        "#define ID (IDOK + 2)\n"
        "LANGUAGE LANG_ENGLISH, SUBLANG_ENGLISH_US\n"
        "7 DIALOG DISCARDABLE 1, 2, 3, 4\n"
        "STYLE WS_POPUP | 0x10\n"
        "{\n"
        "  CONTROL NAME, ID, \"Edit\", ~0 | -2, 0x10, 2, 3, 4 /* trailing */\n"
        "}\n",
        "t.rc", {});
    ASSERT_EQ(script.dialogs.size(), 1u);
    const DialogTemplate& dialog = script.dialogs[0];
    EXPECT_EQ(dialog.id, 7);
    // The LANGUAGE statement ahead of the dialog sets this: sublanguage 1 shifted left by 10 gives
    // 0x0400, plus 9 for English.
    EXPECT_EQ(dialog.language, 0x0409);
    EXPECT_EQ(dialog.style, WS_POPUP | 0x10);
    ASSERT_EQ(dialog.controls.size(), 1u);
    // In the script a doubled quote stands for one quote, and backslash n becomes a real newline.
    EXPECT_EQ(dialog.controls[0].text, "say \"hi\"\n");
    // IDOK is 1, so the macro (IDOK + 2) gives 3.
    EXPECT_EQ(dialog.controls[0].id, 3);
    // ~0 already has all 32 bits set, so combining it with -2 leaves 0xFFFFFFFF; this exercises
    // both unary operators.
    EXPECT_EQ(dialog.controls[0].style, 0xFFFFFFFFu);
    EXPECT_EQ(dialog.controls[0].x, 16);
}

}  // namespace
