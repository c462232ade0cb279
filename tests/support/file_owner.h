#pragma once

// Who owns a file and who may use it: for the tests of saves made as root in a user's folder.

#include <sys/stat.h>
#include <unistd.h>

#include <ostream>
#include <string>

// The ordinary user (nobody) the tests give folders and files to.
inline constexpr uid_t ordinaryUser = 65534;
inline constexpr gid_t ordinaryGroup = 65534;

struct Ownership {
    uid_t owner = 0;
    gid_t group = 0;
    mode_t mode = 0;  // the permission bits
    bool operator==(const Ownership&) const = default;
};

inline void PrintTo(const Ownership& o, std::ostream* out) {
    *out << "owner " << o.owner << ", group " << o.group << ", mode 0" << std::oct << o.mode
         << std::dec;
}

// The file's ownership; all zero when it cannot be read.
inline Ownership ownershipOf(const std::string& path) {
    struct stat status = {};
    if (::lstat(path.c_str(), &status) != 0)
        return {};
    return {status.st_uid, status.st_gid, status.st_mode & 07777};
}

// Gives the file this ownership; whether it could.
inline bool give(const std::string& path, const Ownership& o) {
    return ::lchown(path.c_str(), o.owner, o.group) == 0 && ::chmod(path.c_str(), o.mode) == 0;
}
