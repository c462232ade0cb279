#pragma once

#include <map>
#include <string>

// A private, empty XDG_CONFIG_HOME for one test, and a private HOME beside it (for
// ~/.xscreensaver), both removed afterwards; the user's own settings are never touched.
class TempConfigHome {
  public:
    TempConfigHome();
    ~TempConfigHome();
    TempConfigHome(const TempConfigHome&) = delete;
    TempConfigHome& operator=(const TempConfigHome&) = delete;

    const std::string& path() const { return path_; }
    const std::string& home() const { return home_; }
    std::string registryFile() const { return path_ + "/glowmites/registry.reg"; }

    // Writes the registry file with exactly these bytes, creating its folder.
    void writeRegistry(const std::string& bytes) const;
    std::string readRegistry() const;
    // Every entry below the folder, with the bytes of each regular file: what a test compares
    // to show that nothing was written.
    std::map<std::string, std::string> contents() const;

  private:
    std::string path_;
    std::string previous_;
    bool hadPrevious_;
    std::string home_;
    std::string previousHome_;
    bool hadPreviousHome_;
};
