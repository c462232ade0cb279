#include "platform/linux/registry/registry_file_io.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <utility>

#include "platform/linux/process/exit_guard.h"

namespace {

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
    int release() { return std::exchange(fd_, -1); }
    void reset(int fd) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = fd;
    }
    // Closes now, reporting the result: a failed close can mean lost written data.
    bool close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

  private:
    int fd_;
};

std::string failure(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

// Whether a change of owner that returned `result` is done with. Only root may give a file
// away: for anyone else a refusal leaves the file theirs, as an editor's save does.
bool ownerSet(int result) {
    return result == 0 || (errno == EPERM && ::geteuid() != 0);
}

// Gives the file open as `fd` this owner and group, unless it has them.
bool setOwner(int fd, uid_t owner, gid_t group) {
    struct stat now;
    if (::fstat(fd, &now) == 0 && now.st_uid == owner && now.st_gid == group)
        return true;
    return ownerSet(::fchown(fd, owner, group));
}

// Whether `folder` is another user's, its owner and group then in `status`: what root makes in
// a user's folder (a sudo that keeps HOME) is given to that user, so that their files stay
// theirs.
bool isOtherUsersFolder(const std::string& folder, struct stat& status) {
    return ::stat(folder.c_str(), &status) == 0 && status.st_uid != ::geteuid();
}

// mkdirat with mode 0700 whatever the umask, which could take the owner's own right to open it.
int makeOwnersFolder(int parent, const std::string& name) {
    const mode_t umask = ::umask(077);
    const int made = ::mkdirat(parent, name.c_str(), 0700);
    ::umask(umask);
    return made;
}

// Opens the folder `name` that was just made in the folder open as `parent`, gives it mode 0700
// (without the set-group-ID bit a parent may pass on) and its parent's owner when that is
// another user's. It is reached
// only through descriptors: whoever may write in the parent could put a link, or a folder of
// their own, in its place meanwhile, which then fails the save rather than change what they
// put there. The folder's descriptor, or -1 with `why`.
int settleNewFolder(int parent, const std::string& name, const std::string& path,
                    std::string& why) {
    FileDescriptor folder(
        ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat status;
    if (folder.get() < 0 || ::fstat(folder.get(), &status) != 0) {
        why = failure("opening the new folder " + path);
        return -1;
    }
    if (status.st_uid != ::geteuid()) {
        why = "the new folder " + path + " was replaced by another user's while it was made";
        return -1;
    }
    struct stat above;
    if (::fchmod(folder.get(), 0700) != 0)
        why = failure("setting the mode of the folder " + path);
    else if (::fstat(parent, &above) == 0 && above.st_uid != ::geteuid() &&
             !ownerSet(::fchown(folder.get(), above.st_uid, above.st_gid)))
        why = failure("giving the folder " + path + " the owner of its parent");
    return why.empty() ? folder.release() : -1;
}

// Makes the missing folders of the absolute `folder`, each as settleNewFolder leaves it. Those
// that exist are followed as the path names them, links included (a ~/.config that is a link
// into a dotfiles checkout, say).
std::string makeFolders(const std::string& folder) {
    // O_PATH: like a path, a folder on the way needs only search permission.
    constexpr int onTheWay = O_PATH | O_DIRECTORY | O_CLOEXEC;
    FileDescriptor current(::open("/", onTheWay));
    if (current.get() < 0)
        return failure("opening the folder /");
    for (std::size_t start = 1; start < folder.size();) {
        const std::size_t end = std::min(folder.find('/', start), folder.size());
        const std::string name = folder.substr(start, end - start);
        const std::string path = folder.substr(0, end);
        start = end + 1;
        if (name.empty())
            continue;
        int next = ::openat(current.get(), name.c_str(), onTheWay);
        if (next < 0 && errno != ENOENT)
            return failure("opening the folder " + path);
        if (next < 0 && makeOwnersFolder(current.get(), name) == 0) {
            std::string why;
            if ((next = settleNewFolder(current.get(), name, path, why)) < 0)
                return why;
        } else if (next < 0) {
            // Another save may have made it meanwhile.
            if (errno != EEXIST)
                return failure("creating the folder " + path);
            next = ::openat(current.get(), name.c_str(), onTheWay);
            if (next < 0)
                return failure("opening the folder " + path);
        }
        current.reset(next);
    }
    return {};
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

// Where a save writes: `path`, or the file a symbolic link there leads to, so that saving
// through the link keeps it (a dotfiles checkout, say). A link to a missing file leads to where
// that file is to be made, which needs its folder to exist. Empty, with `why`, when the link
// cannot be followed.
std::string saveTarget(const std::string& path, std::string& why) {
    constexpr int mostLinks = 40;  // as the kernel allows in one path
    std::string current = path;
    for (int hop = 0; hop < mostLinks; ++hop) {
        struct stat status;
        if (::lstat(current.c_str(), &status) != 0) {
            // Nothing at `path`, or a link to a missing file: the file is made there.
            if (current == path || errno == ENOENT)
                break;
            why = failure("following the link to " + current);
            return {};
        }
        if (!S_ISLNK(status.st_mode))
            break;
        std::string target(static_cast<std::size_t>(status.st_size) + 1, '\0');
        const ssize_t length = ::readlink(current.c_str(), target.data(), target.size());
        if (length < 0 || static_cast<std::size_t>(length) >= target.size()) {
            why = failure("reading the link " + current);
            return {};
        }
        target.resize(static_cast<std::size_t>(length));
        current =
            target.starts_with('/') ? target : current.substr(0, current.rfind('/') + 1) + target;
        if (hop + 1 == mostLinks) {
            errno = ELOOP;
            why = failure("following the link " + path);
            return {};
        }
    }
    if (current == path)
        return path;
    // The folder's real path, so that the temporary file and the rename stay in it.
    const std::size_t slash = current.rfind('/');
    const std::string folder = slash == 0 ? "/" : current.substr(0, slash);
    char* resolved = ::realpath(folder.c_str(), nullptr);
    if (!resolved) {
        why = failure(path + " is a link to " + current + ", whose folder " + folder +
                      " cannot be used");
        return {};
    }
    std::string target = resolved;
    std::free(resolved);
    return (target == "/" ? "" : target) + current.substr(slash);
}

// Whether `name` is one of the temporary files a save makes for `fileName`: "." + fileName +
// "." and the six letters or digits mkstemp puts in place of XXXXXX.
bool isTemporaryOf(std::string_view name, std::string_view fileName) {
    const std::string prefix = "." + std::string(fileName) + ".";
    if (name.size() != prefix.size() + 6 || !name.starts_with(prefix))
        return false;
    return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

// Removes the temporary files that saves killed part way through left in `folder`: regular
// files of the user's own, of `fileName`'s pattern, unchanged for a minute, so that a save still
// running elsewhere keeps its own. Links and anything else are left alone.
void removeStaleTemporaries(const std::string& folder, std::string_view fileName) {
    DIR* directory = ::opendir(folder.c_str());
    if (!directory)
        return;
    const int fd = ::dirfd(directory);
    const std::time_t staleBefore = std::time(nullptr) - 60;
    while (const dirent* entry = ::readdir(directory)) {
        if (!isTemporaryOf(entry->d_name, fileName))
            continue;
        struct stat status;
        if (::fstatat(fd, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISREG(status.st_mode) && status.st_uid == ::geteuid() &&
            status.st_mtime < staleBefore)
            ::unlinkat(fd, entry->d_name, 0);
    }
    ::closedir(directory);
}

}  // namespace

FileContents readWholeFile(const std::string& path, std::size_t limit) {
    FileContents contents;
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
    const ExitGuard wholeWrite;
    std::string why;
    const std::string path = saveTarget(linkOrPath, why);
    if (path.empty())
        return why;
    const std::size_t slash = path.rfind('/');
    const std::string folder = path.substr(0, slash);
    if (why = makeFolders(folder); !why.empty())
        return why;
    removeStaleTemporaries(folder, path.substr(slash + 1));

    std::string temporary = folder + "/." + path.substr(slash + 1) + ".XXXXXX";
    FileDescriptor file(::mkostemp(temporary.data(), O_CLOEXEC));
    if (file.get() < 0)
        return failure("creating a temporary file in " + folder);
    auto abandon = [&](const std::string& what) {
        why = failure(what);
        ::unlink(temporary.c_str());
        return why;
    };
    // A replaced file keeps its owner, group and mode; a new one is its folder's owner's alone
    // (see isOtherUsersFolder), whatever the umask.
    struct stat existing;
    const bool replacing = ::lstat(path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode);
    struct stat parent;
    if (replacing ? !setOwner(file.get(), existing.st_uid, existing.st_gid)
                  : isOtherUsersFolder(folder, parent) &&
                        !setOwner(file.get(), parent.st_uid, parent.st_gid))
        return abandon("giving " + temporary + " its owner");
    const mode_t mode = replacing ? existing.st_mode & 0777 : 0600;
    if (::fchmod(file.get(), mode) != 0)
        return abandon("setting the mode of " + temporary);
    if (!writeAll(file.get(), bytes))
        return abandon("writing " + temporary);
    if (::fsync(file.get()) != 0)
        return abandon("flushing " + temporary);
    if (!file.close())
        return abandon("closing " + temporary);
    if (::rename(temporary.c_str(), path.c_str()) != 0)
        return abandon("renaming " + temporary + " to " + path);

    // The rename lasts through a power cut only once the folder itself is on disk.
    FileDescriptor directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.get() < 0 || ::fsync(directory.get()) != 0)
        return failure("flushing " + folder);
    return {};
}
