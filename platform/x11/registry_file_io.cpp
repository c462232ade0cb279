/*
 * Reads a file up to a size limit, and replaces a file so that a reader finds either the old
 * contents or the new, not a half-written mix. replaceFileAtomically follows a link, makes missing
 * folders, writes and flushes a temporary file beside the target, then renames it over the target.
 * It returns an empty string on success and the reason otherwise; readWholeFile reports through a
 * status and an error text.
 */
#include "platform/x11/registry_file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// Owns one descriptor and closes it at the end of the scope; a negative value means there is none.
// Copying is barred because two owners would close the same number twice.
class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return fd_; }
    // Closes now, reporting the result: a failed close can mean lost written data.
    bool close() {
        const int fd = fd_;
        // Cleared before closing so that the destructor does not close the number again, even when
        // close reports an error.
        fd_ = -1;
        return ::close(fd) == 0;
    }

  private:
    int fd_;
};

// Reads errno, so it must run before another call can change it.
std::string failure(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

// Makes the missing folders of `folder`, each 0700 whatever the umask.
std::string makeFolders(const std::string& folder) {
    // Starts at 1 to skip the root slash. For /home/u/.config it tries /home, /home/u, then the
    // whole path, where slash is npos and the loop ends.
    for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string part = folder.substr(0, slash);
        if (::mkdir(part.c_str(), 0700) == 0) {
            if (::chmod(part.c_str(), 0700) != 0)
                return failure("setting the mode of the folder " + part);
        } else if (errno != EEXIST) {
            return failure("creating the folder " + part);
        }
        if (slash == std::string::npos)
            return {};
    }
}

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// What a symbolic link at `path` points to, so that saving through it keeps the link (a
// dotfiles checkout, say); `path` itself when it is no link or its target is missing.
std::string linkTarget(const std::string& path) {
    struct stat status;
    if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode))
        return path;
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved)
        return path;
    std::string target = resolved;
    std::free(resolved);
    return target;
}

}  // namespace

FileContents readWholeFile(const std::string& path, std::size_t limit) {
    FileContents contents;
    // O_NONBLOCK keeps the open from waiting for a writer when the path is a named pipe, which the
    // regular-file test below then refuses.
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (file.get() < 0) {
        contents.status =
            errno == ENOENT ? FileContents::Status::Missing : FileContents::Status::Failed;
        contents.error = std::strerror(errno);
        return contents;
    }
    contents.status = FileContents::Status::Failed;
    struct stat status;
    if (::fstat(file.get(), &status) != 0) {
        contents.error = std::strerror(errno);
        return contents;
    }
    if (!S_ISREG(status.st_mode)) {
        contents.error = "not a regular file";
        return contents;
    }
    char buffer[1 << 16];
    while (contents.bytes.size() <= limit) {
        // Reads at most one byte past the limit, so the length tells an oversized file: with a
        // limit of 100, a longer file yields 101 bytes and still has the status Read.
        const std::size_t wanted = std::min(sizeof buffer, limit + 1 - contents.bytes.size());
        const ssize_t n = ::read(file.get(), buffer, wanted);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            contents.error = std::strerror(errno);
            return contents;
        }
        if (n == 0)
            break;
        contents.bytes.append(buffer, static_cast<std::size_t>(n));
    }
    contents.status = FileContents::Status::Read;
    return contents;
}

std::string replaceFileAtomically(const std::string& linkOrPath, std::string_view bytes) {
    const std::string path = linkTarget(linkOrPath);
    const std::size_t slash = path.rfind('/');
    const std::string folder = path.substr(0, slash);
    if (std::string why = makeFolders(folder); !why.empty())
        return why;

    // Placed in the target's own folder because rename cannot cross file systems. mkostemp
    // overwrites the X's in this string, which then holds the real name.
    std::string temporary = folder + "/." + path.substr(slash + 1) + ".XXXXXX";
    FileDescriptor file(::mkostemp(temporary.data(), O_CLOEXEC));
    if (file.get() < 0)
        return failure("creating a temporary file in " + folder);
    auto abandon = [&](const std::string& what) {
        // Taken before unlink, which could change errno.
        std::string why = failure(what);
        ::unlink(temporary.c_str());
        return why;
    };
    // A replaced file keeps its mode; a new one is the user's alone, whatever the umask.
    struct stat existing;
    const mode_t mode = ::stat(path.c_str(), &existing) == 0 ? existing.st_mode & 0777 : 0600;
    if (::fchmod(file.get(), mode) != 0)
        return abandon("setting the mode of " + temporary);
    if (!writeAll(file.get(), bytes))
        return abandon("writing " + temporary);
    // The data must be on disk before the rename, or a power cut could leave the name on an empty
    // or partial file.
    if (::fsync(file.get()) != 0)
        return abandon("flushing " + temporary);
    if (!file.close())
        return abandon("closing " + temporary);
    if (::rename(temporary.c_str(), path.c_str()) != 0)
        return abandon("renaming " + temporary + " to " + path);

    // The rename lasts through a power cut only once the folder itself is on disk.
    FileDescriptor directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // The new file is already in place here, so this error does not mean that the old contents are
    // still there.
    if (directory.get() < 0 || ::fsync(directory.get()) != 0)
        return failure("flushing " + folder);
    return {};
}
