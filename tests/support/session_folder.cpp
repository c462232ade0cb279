/*
 * Builds a temporary folder tree for a compositor session, puts programs and files into it, and
 * composes command lines that run inside it. The constructor decides once, from the effective
 * user, whether the session belongs to "nobody"; the folders' ownership and the commands both
 * follow that choice. The destructor deletes the tree, so paths handed out are good only while the
 * object lives. The search for an entry by prefix stands apart and works on any folder.
 */
#include "support/session_folder.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace fs = std::filesystem;

SessionFolder::SessionFolder(const std::string& name) {
    std::string folder = "/tmp/" + name + "-XXXXXX";
    // Replaces the six X's in place, so `folder` then holds the real path.
    if (!mkdtemp(folder.data()))
        throw std::runtime_error("cannot make the session's folder");
    root_ = folder;
    // mkdtemp makes the folder 0700, which would keep "nobody" out of everything below it.
    fs::permissions(root_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
    runtimeDir_ = root_ + "/runtime";
    home_ = root_ + "/home";
    configHome_ = root_ + "/config";
    bin_ = root_ + "/bin";
    for (const std::string& dir : {runtimeDir_, home_, configHome_, bin_})
        fs::create_directories(dir);
    fs::permissions(runtimeDir_, fs::perms::owner_all);

    asNobody_ = geteuid() == 0;
    if (asNobody_) {
        const passwd* nobody = getpwnam("nobody");
        if (!nobody)
            throw std::runtime_error("there is no user \"nobody\" to run the session as");
        uid_ = nobody->pw_uid;
        gid_ = nobody->pw_gid;
        for (const std::string& dir : {runtimeDir_, home_, configHome_})
            if (chown(dir.c_str(), uid_, gid_) != 0)
                throw std::runtime_error("cannot hand " + dir + " to nobody");
    }
}

SessionFolder::~SessionFolder() {
    // With an error code remove_all reports failure without throwing, which in a destructor would
    // end the program.
    std::error_code ignored;
    fs::remove_all(root_, ignored);
}

std::string SessionFolder::addProgram(const std::string& path, const std::string& name) const {
    const std::string copy =
        bin_ + "/" + (name.empty() ? fs::path(path).filename().string() : name);
    // Throws when the copy already exists, so each name can be added only once.
    fs::copy_file(path, copy);
    return copy;
}

std::string SessionFolder::writeFile(const std::string& name, const std::string& text) const {
    const std::string path = root_ + "/" + name;
    // The temporary stream closes at the end of this statement, so the text is written out before
    // the path is returned.
    std::ofstream(path) << text;
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                              fs::perms::others_read);
    return path;
}

// Only composes the command; nothing runs here. The order matters: setpriv changes the user and
// starts env, which takes its -u options before the assignments.
std::vector<std::string> SessionFolder::command(const std::vector<std::string>& cleared,
                                                const std::vector<std::string>& assignments,
                                                const std::vector<std::string>& argv) const {
    std::vector<std::string> full;
    if (asNobody_) {
        full = {"setpriv", "--reuid=" + std::to_string(uid_), "--regid=" + std::to_string(gid_),
                "--clear-groups"};
    }
    full.push_back("env");
    for (const std::string& name : cleared)
        full.insert(full.end(), {"-u", name});
    // bin comes first in PATH, so a program added there hides a system one of the same name.
    full.insert(full.end(), {"HOME=" + home_, "XDG_RUNTIME_DIR=" + runtimeDir_,
                             "XDG_CONFIG_HOME=" + configHome_, "PATH=" + bin_ + ":/usr/bin:/bin"});
    // env lets the last assignment win, so a caller's "HOME=/x" overrides the session's own.
    full.insert(full.end(), assignments.begin(), assignments.end());
    full.insert(full.end(), argv.begin(), argv.end());
    return full;
}

std::string entryStartingWith(const std::string& folder, const std::string& prefix) {
    // A folder that cannot be opened yields no entries instead of an exception, so callers can ask
    // again later.
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename();
        // A Wayland compositor puts "wayland-1.lock" beside its socket "wayland-1"; the prefix
        // "wayland-" must find the socket.
        if (name.starts_with(prefix) && !name.ends_with(".lock"))
            return name;
    }
    return "";
}
