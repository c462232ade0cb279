#pragma once

#include <string>

// A full file system on `folder`: an 8 KiB tmpfs mounted there, holding the empty folder
// `glowmites` and a file that takes up all the rest, so the next write there fails with "No
// space left on device". Unmounted again at the end. Mounting needs root: `mounted` says
// whether it worked, and `whyNot` why not.
class FullFileSystem {
  public:
    explicit FullFileSystem(const std::string& folder);
    ~FullFileSystem();
    FullFileSystem(const FullFileSystem&) = delete;
    FullFileSystem& operator=(const FullFileSystem&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& whyNot() const { return whyNot_; }

  private:
    std::string folder_;
    bool mounted_ = false;
    std::string whyNot_;
};
