/*
 * Mounts a tiny tmpfs, makes the folder while there is still room, then writes blocks until a
 * write no longer succeeds. The destructor unmounts only what the constructor managed to mount.
 */
#include "support/full_filesystem.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/child_process.h"

FullFileSystem::FullFileSystem(const std::string& folder) : folder_(folder) {
    if (runCommand({"mount", "-t", "tmpfs", "-o", "size=8k", "tmpfs", folder}) != 0) {
        whyNot_ = "mounting an 8 KiB tmpfs was refused (this needs root)";
        return;
    }
    mounted_ = true;
    ::mkdir((folder + "/glowmites").c_str(), 0700);
    const int filler = ::open((folder + "/filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    const char block[512] = {};
    // Write returns -1 once the file system is full, which ends the loop.
    while (filler >= 0 && ::write(filler, block, sizeof block) > 0) {
    }
    if (filler >= 0)
        ::close(filler);
}

FullFileSystem::~FullFileSystem() {
    if (mounted_)
        runCommand({"umount", folder_});
}
