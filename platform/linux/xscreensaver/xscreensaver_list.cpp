/*
 * Adds an entry for Glowmites to the user's XScreenSaver list and tells the user how it went. It
 * reads the user's file and the system defaults, has addToProgramsList work out the whole new text
 * in memory, and only then replaces the file. Each failure before or during that replacement goes
 * to stderr and ends with status 1. A missing settings panel gives only a warning.
 */
#include "platform/linux/xscreensaver/xscreensaver_list.h"

#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/linux/xscreensaver/xscreensaver_entry.h"
#include "platform/linux/xscreensaver/xscreensaver_file.h"
#include "platform/linux/xscreensaver/xscreensaver_programs.h"
#include "platform/linux/xscreensaver/xscreensaver_xml.h"
#include "util/printable_text.h"

namespace {

constexpr const char* appDefaultsPath = "/etc/X11/app-defaults/XScreenSaver";
// The only folder xscreensaver-settings reads its savers' panels from.
constexpr const char* panelPath = "/usr/share/xscreensaver/config/glowmites.xml";

// Returns the exit status 1, so that a caller can report and leave in one statement. Both texts
// pass through printableText because they can carry bytes from the environment or the file.
int refuse(const std::string& path, const std::string& why) {
    std::fprintf(stderr, "glowmites: not changing %s: %s\n", printableText(path).c_str(),
                 printableText(why, longestReason).c_str());
    return 1;
}

// Checks only that the panel file exists, and does not affect the exit status.
void warnWithoutPanel() {
    if (::access(panelPath, F_OK) == 0)
        return;
    std::fprintf(stderr,
                 "glowmites: warning: %s is missing, so xscreensaver-settings shows no settings "
                 "for Glowmites; install with --prefix /usr, or the Debian package\n",
                 panelPath);
}

}  // namespace

int addToXScreenSaverList(const StoredValues& stored) {
    const std::string path = xscreensaverFilePath();
    if (path.empty()) {
        std::fprintf(stderr,
                     "glowmites: cannot find ~/.xscreensaver: HOME does not name an absolute "
                     "folder\n");
        return 1;
    }
    // A file that does not exist is no problem here: its text is taken as empty, and the
    // replacement below creates it.
    const XScreenSaverFile user = readXScreenSaverFile(path);
    if (!user.problem.empty())
        return refuse(path, user.problem);

    // The problem field is not checked, since these defaults are optional. They matter only when
    // the user's file has no programs list; if they hold no single complete list either,
    // addToProgramsList starts a new one.
    const XScreenSaverFile defaults = readXScreenSaverFile(appDefaultsPath);
    // The entry runs what the dialog stored, so that the panel starts from it.
    const std::string entry =
        std::string(glowmitesProgramsEntry) + panelOptions(settingsDialogTemplate(), stored);
    const ProgramsEdit edit =
        addToProgramsList(user.contents.bytes, defaults.contents.bytes, entry);
    // Only Added goes on past the switch, and only then does `edit.text` hold a file to write.
    switch (edit.outcome) {
        case ProgramsEdit::Outcome::Unparsable:
            return refuse(path,
                          edit.reason + "; fix it, or let xscreensaver-settings write it anew");
        // Already being listed counts as success, so running the command twice adds no second
        // entry. The existing entry keeps its options, even if `stored` differs from them.
        case ProgramsEdit::Outcome::AlreadyListed:
            std::printf("Glowmites is already in XScreenSaver's list in %s; nothing changed.\n",
                        printableText(path).c_str());
            warnWithoutPanel();
            return 0;
        case ProgramsEdit::Outcome::Added:
            break;
    }
    // The first and only write. The success message comes after it, so it is not printed for a
    // file that could not be replaced.
    if (const std::string why = replaceXScreenSaverFile(path, edit.text); !why.empty())
        return refuse(path, why);
    std::printf(
        "Added Glowmites to XScreenSaver's list in %s.\n"
        "A running XScreenSaver daemon reads the change by itself; if xscreensaver-settings is "
        "open, close it and start it again to see \"Glowmites\" there.\n",
        printableText(path).c_str());
    // With neither a user's file nor defaults to copy from, the written list has a single entry,
    // and the user is told why the other savers are absent.
    if (user.contents.status == FileContents::Status::Missing &&
        defaults.contents.status != FileContents::Status::Read)
        std::printf("(%s was not found, so the new list holds Glowmites alone.)\n",
                    appDefaultsPath);
    warnWithoutPanel();
    return 0;
}
