#include "platform/linux/xscreensaver/xscreensaver_list.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/linux/registry/registry_file_io.h"
#include "platform/linux/xscreensaver/xscreensaver_programs.h"
#include "util/printable_text.h"

namespace {

constexpr const char* appDefaultsPath = "/etc/X11/app-defaults/XScreenSaver";
constexpr std::size_t sizeLimit = 16 << 20;

int refuse(const std::string& path, const std::string& why) {
    std::fprintf(stderr, "glowmites: not changing %s: %s\n", printableText(path).c_str(),
                 printableText(why, longestReason).c_str());
    return 1;
}

}  // namespace

int addToXScreenSaverList() {
    const char* home = std::getenv("HOME");
    if (!home || home[0] != '/') {
        std::fprintf(stderr,
                     "glowmites: cannot find ~/.xscreensaver: HOME does not name an absolute "
                     "folder\n");
        return 1;
    }
    const std::string path = std::string(home) + "/.xscreensaver";
    const FileContents user = readWholeFile(path, sizeLimit);
    if (user.status == FileContents::Status::Failed)
        return refuse(path, "cannot read it (" + user.error + ")");
    if (user.bytes.size() > sizeLimit)
        return refuse(path, "it is larger than an XScreenSaver preferences file can be");

    const FileContents defaults = readWholeFile(appDefaultsPath, sizeLimit);
    const ProgramsEdit edit = addToProgramsList(user.bytes, defaults.bytes);
    switch (edit.outcome) {
        case ProgramsEdit::Outcome::Unparsable:
            return refuse(path,
                          edit.reason + "; fix it, or let xscreensaver-settings write it anew");
        case ProgramsEdit::Outcome::AlreadyListed:
            std::printf("Glowmites is already in XScreenSaver's list in %s; nothing changed.\n",
                        printableText(path).c_str());
            return 0;
        case ProgramsEdit::Outcome::Added:
            break;
    }
    if (const std::string why = replaceFileAtomically(path, edit.text); !why.empty())
        return refuse(path, why);
    std::printf(
        "Added Glowmites to XScreenSaver's list in %s.\n"
        "A running XScreenSaver daemon reads the change by itself; if xscreensaver-settings is "
        "open, close it and start it again to see \"Glowmites\" there.\n",
        printableText(path).c_str());
    if (user.status == FileContents::Status::Missing &&
        defaults.status != FileContents::Status::Read)
        std::printf("(%s was not found, so the new list holds Glowmites alone.)\n",
                    appDefaultsPath);
    return 0;
}
