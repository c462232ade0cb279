#pragma once

// The private folder of a test's compositor session, removed with it: a runtime folder that only
// its user may enter, a home, a config home and a bin folder on the session's PATH. Compositors
// refuse to run as root, so when the tests run as root the folders belong to "nobody", and the
// session's commands run as that user, on copies of the programs in bin, which that user can
// reach wherever the build is.

#include <sys/types.h>

#include <string>
#include <vector>

class SessionFolder {
  public:
    // Makes "/tmp/<name>-XXXXXX" and the folders in it; throws when it cannot.
    explicit SessionFolder(const std::string& name);
    ~SessionFolder();
    SessionFolder(const SessionFolder&) = delete;
    SessionFolder& operator=(const SessionFolder&) = delete;

    const std::string& root() const { return root_; }
    const std::string& runtimeDir() const { return runtimeDir_; }
    const std::string& home() const { return home_; }
    const std::string& configHome() const { return configHome_; }
    const std::string& bin() const { return bin_; }

    // Copies the program at `path` into bin, as `name` or under its own name; the copy's path.
    std::string addProgram(const std::string& path, const std::string& name = "") const;

    // Writes `text` into the file `name` in the session's folder, readable by the session's user;
    // its path.
    std::string writeFile(const std::string& name, const std::string& text) const;

    // `argv` as the session's user, with the variables `cleared` unset, the session's HOME,
    // XDG_RUNTIME_DIR, XDG_CONFIG_HOME and PATH, and then `assignments` ("NAME=value").
    std::vector<std::string> command(const std::vector<std::string>& cleared,
                                     const std::vector<std::string>& assignments,
                                     const std::vector<std::string>& argv) const;

  private:
    std::string root_, runtimeDir_, home_, configHome_, bin_;
    bool asNobody_ = false;
    uid_t uid_ = 0;
    gid_t gid_ = 0;
};

// The name of the first entry of `folder` that starts with `prefix` and has no ".lock" ending,
// or "" when there is none (yet).
std::string entryStartingWith(const std::string& folder, const std::string& prefix);
