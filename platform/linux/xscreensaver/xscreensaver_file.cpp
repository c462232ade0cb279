/*
 * Locates, reads and replaces the user's preferences file, giving each reason for failure as text
 * that callers put after the path.
 */
#include "platform/linux/xscreensaver/xscreensaver_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace {

// 16 << 20 is 16777216 bytes, or 16 MiB; a file of exactly this size is still accepted.
constexpr std::size_t sizeLimit = 16 << 20;

}  // namespace

std::string xscreensaverFilePath() {
    const char* home = std::getenv("HOME");
    // A relative HOME would make the path depend on the current folder.
    if (!home || home[0] != '/')
        return {};
    return std::string(home) + "/.xscreensaver";
}

XScreenSaverFile readXScreenSaverFile(const std::string& path) {
    XScreenSaverFile file{readWholeFile(path, sizeLimit), {}};
    if (file.contents.status == FileContents::Status::Failed)
        file.problem = "cannot read it (" + file.contents.error + ")";
    else if (file.contents.bytes.size() > sizeLimit)
        file.problem = "it is larger than an XScreenSaver preferences file can be";
    return file;
}

std::string replaceXScreenSaverFile(const std::string& path, const std::string& text) {
    struct stat status;
    // When stat fails, as for a file that does not exist yet, the check is skipped and the
    // replacement is tried.
    if (::stat(path.c_str(), &status) == 0 &&
        ((status.st_mode & 0222) == 0 || ::access(path.c_str(), W_OK) != 0))
        return "it is read-only";
    return replaceFileAtomically(path, text);
}
