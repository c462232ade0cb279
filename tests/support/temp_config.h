#pragma once

#include <string>

// A private, empty XDG_CONFIG_HOME for one test, removed afterwards; the user's own settings
// are never touched.
class TempConfigHome {
public:
    TempConfigHome();
    ~TempConfigHome();
    TempConfigHome(const TempConfigHome&) = delete;
    TempConfigHome& operator=(const TempConfigHome&) = delete;

    const std::string& path() const { return path_; }
    std::string registryFile() const { return path_ + "/glowmites/registry.reg"; }

    // Writes the registry file with exactly these bytes, creating its folder.
    void writeRegistry(const std::string& bytes) const;
    std::string readRegistry() const;

private:
    std::string path_;
    std::string previous_;
    bool hadPrevious_;
};
