// The text of --help: the forms of the command line, then every setting option with its unit
// and default.
#include <cstdio>

#include "platform/linux/command_line/command_line.h"
#include "platform/linux/command_line/setting_options.h"

namespace {

// Goes out as it stands ahead of the generated lines, so its last lines must remain the heading of
// the settings list. The figures 600 and 2147483 are written out here and have to follow
// defaultIdleTimeoutSeconds and longestIdleTimeoutSeconds. An option handled by name in
// parseSaverOptions needs its own text here, while an entry of settingOptions gets its line
// without a change to this string.
const char header[] =
    "usage: glowmites [/s | /p WINDOW | /c[:WINDOW] | /a]\n"
    "       glowmites [-root | -window | -window-id WINDOW] [SETTING N]... [-baits | -no-baits]\n"
    "       glowmites -wayland [-layer overlay | -layer background] [-window] [SETTING N]...\n"
    "       glowmites -idle [-timeout SECONDS] [-display NAME]\n"
    "                       [-lock-command CMD [-lock-after SECONDS]]\n"
    "       glowmites --add-to-xscreensaver | --help | --version\n"
    "  /s              full screen; a key, a mouse button or moving the mouse ends it\n"
    "  /p WINDOW       preview inside the X window WINDOW\n"
    "  /c, no option   the settings dialog\n"
    "  /a              password change (the system's, not the saver's)\n"
    "  -root           draw on the window in $XSCREENSAVER_WINDOW, else on the root window\n"
    "  -window-id ID   draw on the X window ID (also after -root, as XScreenSaver's preview\n"
    "                  passes it)\n"
    "  -window         draw in a window of its own; a key or closing the window ends it (the\n"
    "                  default when only settings are given)\n"
    "  -display NAME   the X display to use instead of $DISPLAY, also with /s and /p\n"
    "  -wayland        draw on the Wayland compositor: every output, or with -window a\n"
    "                  window of its own (what /s and -window do when $WAYLAND_DISPLAY is set)\n"
    "  -layer NAME     -wayland on the layer-shell layer overlay (the default) or\n"
    "                  background (for lock screens: input is left alone); not with\n"
    "                  -window\n"
    "  -idle           watch the session and run the saver full screen, as /s, whenever it\n"
    "                  has been idle for the timeout; it never starts while a player or\n"
    "                  another program holds idleness off; it locks only with\n"
    "                  -lock-command\n"
    "  -timeout SECONDS\n"
    "                  with -idle, the seconds without input before the saver starts\n"
    "                  (1 to 2147483, default 600)\n"
    "  -lock-command CMD\n"
    "                  with -idle, the shell command that locks the screen: run when logind\n"
    "                  asks for a lock (loginctl lock-session), before the system sleeps, and\n"
    "                  with -lock-after once a saver has shown that many seconds\n"
    "  -lock-after SECONDS\n"
    "                  with -lock-command, lock once a saver has shown this long (1 to\n"
    "                  2147483)\n"
    "  -install, -visual NAME, -fps, -no-fps, -sync, -geometry G, -xrm R\n"
    "                  accepted from XScreenSaver and the X toolkit, and ignored\n"
    "  --add-to-xscreensaver\n"
    "                  add Glowmites to your XScreenSaver list (~/.xscreensaver)\n"
    "  -h, --help      this text;  --version  the program's name and version\n"
    "Letters may follow / or - in either case; a window follows as /p:ID or /p ID, in\n"
    "decimal or 0x hexadecimal. Options take one dash or two, in any order.\n"
    "\n"
    "Settings for this run only, as whole numbers in the units the settings dialog\n"
    "shows; the stored settings are neither used for them nor changed, and with\n"
    "-root or -window-id, as XScreenSaver runs the saver, not read at all:\n"
    "  -baits, -no-baits  draw the baits or not (as -draw-bait 1 or 0)\n";

// Starts with a comma because describe appends it directly to the value name. The unit tells the
// user how to scale the whole number: for a value in tenths, 15 stands for 1.5. Forms without a
// unit add nothing.
const char* unitOf(StoredForm form) {
    switch (form) {
        case StoredForm::Tenths:
            return ", in tenths";
        case StoredForm::Hundredths:
            return ", in hundredths";
        case StoredForm::Flag:
            return ", 1 for yes";
        default:
            return "";
    }
}

// Mode weights are recognised by the start of their registry name, and substr(5) leaves the
// number: "bmode3" becomes "weight of per-swarm mode 3". Any other setting whose name began with
// bmode or smode would be described as a weight too.
std::string describe(const SettingOption& option) {
    if (option.valueName.starts_with("bmode"))
        return "weight of per-swarm mode " + option.valueName.substr(5);
    if (option.valueName.starts_with("smode"))
        return "weight of major mode " + option.valueName.substr(5);
    return option.valueName + unitOf(option.form);
}

}  // namespace

// Follows the order of settingOptions, so the text lists the settings first and the mode weights
// after them.
std::string usageText() {
    std::string text = header;
    for (const SettingOption& option : settingOptions()) {
        // Room for 159 characters with the line break. snprintf cuts a longer line, and the line
        // break is the first thing to go.
        char line[160];
        // Names are padded to 13 columns so that the N and the descriptions line up: "tail-opaq"
        // has 9 letters and gets 4 blanks. A longer name is not cut but shifts the rest of its
        // line.
        std::snprintf(line, sizeof line, "  -%-13s N  %s (default %d)\n", option.name.c_str(),
                      describe(option).c_str(), static_cast<int>(option.defaultStored));
        text += line;
    }
    return text;
}
