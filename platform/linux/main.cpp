// The program entry of the Linux build. As the Windows screen-saver library does, it reads the
// command line and runs either the settings dialog or the saver; it also answers --help and
// --version and adds itself to XScreenSaver's list.

#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "glowmites_version.h"
#include "platform/dialog.h"
#include "platform/linux/command_line/command_line.h"
#include "platform/linux/host/host_choice.h"
#include "platform/linux/idle/idle_mode.h"
#include "platform/linux/process/broken_pipe.h"
#include "platform/linux/process/freed_heap.h"
#include "platform/linux/process/standard_descriptors.h"
#include "platform/linux/xscreensaver/settings_sync.h"
#include "platform/linux/xscreensaver/xscreensaver_list.h"
#include "platform/screensaver.h"
#include "saver/config_dialog.h"
#include "saver/resource.h"
#include "saver/settings.h"
#include "util/printable_text.h"

namespace {

// The configuration run: dialog 2003 with ScreenSaverConfigureDialog. Exits 0 when the
// settings were stored or the user cancelled, 1 when the dialog could not be shown or the user
// cancelled after a save failed.
int runSettingsDialog() {
    RegisterDialogClasses(hMainInstance);
    const INT_PTR result = DialogBoxParamA(hMainInstance, MAKEINTRESOURCEA(IDD_CONFIGURE), nullptr,
                                           ScreenSaverConfigureDialog, 0);
    return result == dialogStored || result == dialogCancelled ? 0 : 1;
}

// The saver with the settings its command line asks for.
int runSaverWith(const Invocation& invocation) {
    keepFreedHeap();
    if (!invocation.display.empty())
        setenv("DISPLAY", invocation.display.c_str(), 1);
    if (const std::string why = useSettingsFor(invocation); !why.empty())
        std::fprintf(stderr,
                     "glowmites: ignoring XScreenSaver's list in %s; using the stored settings\n",
                     printableText(why, longestReason).c_str());
    return runSaverOnItsHost(invocation);
}

}  // namespace

int main(int argc, char** argv) {
    openClosedStandardDescriptors();
    ignoreBrokenPipes();
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    const ParsedCommandLine parsed = parseCommandLine(args);
    if (!parsed.invocation) {
        std::fprintf(stderr, "glowmites: %s (see glowmites --help)\n", parsed.error.c_str());
        return 2;
    }
    switch (parsed.invocation->mode) {
        case RunMode::Configure:
            return runSettingsDialog();
        case RunMode::ChangePassword:
            std::puts(
                "Glowmites has no password of its own: passwords belong to the system and "
                "are changed in its settings.");
            return 0;
        case RunMode::Help:
            std::fputs(usageText().c_str(), stdout);
            return 0;
        case RunMode::Version:
            std::puts("glowmites " GLOWMITES_VERSION);
            return 0;
        case RunMode::Idle:
            if (!parsed.invocation->display.empty())
                setenv("DISPLAY", parsed.invocation->display.c_str(), 1);
            return runIdleMode(*parsed.invocation);
        case RunMode::AddToXScreenSaver:
            loadSettings();
            return addToXScreenSaverList(storedValues());
        default:
            return runSaverWith(*parsed.invocation);
    }
}
