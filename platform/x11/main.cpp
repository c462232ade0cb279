// The program entry of the Linux build. As the Windows screen-saver library does, it reads the
// command line and runs either the settings dialog or the saver.

#include <cstdio>
#include <string_view>
#include <vector>

#include "platform/dialog.h"
#include "platform/screensaver.h"
#include "platform/x11/command_line.h"
#include "platform/x11/saver_host.h"
#include "platform/x11/standard_descriptors.h"
#include "saver/resource.h"

namespace {

// The configuration run: dialog 2003 with ScreenSaverConfigureDialog.
int runSettingsDialog() {
    RegisterDialogClasses(hMainInstance);
    const INT_PTR result = DialogBoxParamA(hMainInstance, MAKEINTRESOURCEA(IDD_CONFIGURE), nullptr,
                                           ScreenSaverConfigureDialog, 0);
    return result == -1 ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    openClosedStandardDescriptors();
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    const ParsedCommandLine parsed = parseCommandLine(args);
    if (!parsed.invocation) {
        std::fprintf(stderr, "glowmites: %s\n%s", parsed.error.c_str(), usageText);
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
        default:
            return runSaver(*parsed.invocation);
    }
}
