/*
 * Carries one byte from the saver to the idle mode: SaverShownPipe makes the pipe and the
 * environment entry naming its writing end, and tellSaverShown() checks that descriptor, writes to
 * it and closes it.
 */
#include "platform/linux/idle/saver_shown.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace {

constexpr char variable[] = "GLOWMITES_SHOWN_FD";

}  // namespace

void tellSaverShown() {
    static bool told = false;
    if (told)
        return;
    told = true;
    const char* value = std::getenv(variable);
    if (!value || !*value)
        return;
    char* end = nullptr;
    const long fd = std::strtol(value, &end, 10);
    unsetenv(variable);
    struct stat info = {};
    // Only a pipe: a stray value must not have the saver write into a file or a terminal.
    if (*end || fd <= STDERR_FILENO || fd > 1 << 20 || fstat(static_cast<int>(fd), &info) != 0 ||
        !S_ISFIFO(info.st_mode))
        return;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = write(static_cast<int>(fd), &byte, 1);
    ::close(static_cast<int>(fd));
}

bool SaverShownPipe::open() {
    close();
    int ends[2];
    // Both ends close on exec, so a program keeps the writing end only if that flag is cleared for
    // it.
    if (pipe2(ends, O_CLOEXEC) != 0)
        return false;
    readingEnd_ = ends[0];
    writingEnd_ = ends[1];
    return true;
}

std::string SaverShownPipe::environmentEntry() const {
    return std::string(variable) + "=" + std::to_string(writingEnd_);
}

void SaverShownPipe::closeWritingEnd() {
    // While this copy stays open, a saver that goes without writing does not bring the pipe's end
    // to the reader.
    if (writingEnd_ >= 0)
        ::close(writingEnd_);
    writingEnd_ = -1;
}

void SaverShownPipe::close() {
    closeWritingEnd();
    if (readingEnd_ >= 0)
        ::close(readingEnd_);
    readingEnd_ = -1;
}
