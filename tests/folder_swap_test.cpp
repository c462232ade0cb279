// A save that makes its folder while whoever owns the folder above swaps a link in for the new
// folder, between its making and the setting of its mode and owner. This executable's own mkdir
// and mkdirat make the swap at that very moment.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/linux/registry/registry_file_io.h"
#include "support/file_owner.h"

namespace fs = std::filesystem;

namespace {

// The name of the folder to swap, and what the link put in its place leads to.
std::string swappedName;
std::string linkTarget;

void swapInLink(int folder, const char* path) {
    if (swappedName.empty() || fs::path(path).filename() != swappedName)
        return;
    swappedName.clear();
    if (::unlinkat(folder, path, AT_REMOVEDIR) != 0 ||
        ::symlinkat(linkTarget.c_str(), folder, path) != 0)
        ADD_FAILURE() << "could not swap a link in for " << path;
}

}  // namespace

extern "C" int mkdirat(int folder, const char* path, mode_t mode) noexcept {
    const auto made = static_cast<int>(::syscall(SYS_mkdirat, folder, path, mode));
    if (made == 0)
        swapInLink(folder, path);
    return made;
}

extern "C" int mkdir(const char* path, mode_t mode) noexcept {
    return mkdirat(AT_FDCWD, path, mode);
}

namespace {

class FolderSwap : public testing::Test {
  protected:
    void SetUp() override {
        char folder[] = "/tmp/glowmites-folder-swap-XXXXXX";
        ASSERT_NE(::mkdtemp(folder), nullptr);
        root_ = folder;
        // The user's folder, as root saving there finds it; run as anyone else, their own.
        home_ = root_ + "/home";
        fs::create_directory(home_);
        if (::geteuid() == 0) {
            ASSERT_TRUE(give(home_, {ordinaryUser, ordinaryGroup, 0755}));
        }
    }
    void TearDown() override { fs::remove_all(root_); }

    std::string root_, home_;
};

TEST_F(FolderSwap, ALinkSwappedInForANewFolderIsNeverFollowed) {
    const struct {
        const char* name;
        bool folder;  // else a file
    } targets[] = {{"a file", false}, {"a folder", true}};
    for (const auto& t : targets) {
        SCOPED_TRACE(t.name);
        const std::string target = root_ + "/" + (t.folder ? "folder" : "file");
        if (t.folder)
            fs::create_directory(target);
        else
            std::ofstream(target) << "root's own";
        ASSERT_EQ(::chmod(target.c_str(), 0644), 0);
        const Ownership before = ownershipOf(target);

        swappedName = "glowmites";
        linkTarget = target;
        const std::string why =
            replaceFileAtomically(home_ + "/made/glowmites/registry.reg", "REGEDIT4\r\n");
        EXPECT_TRUE(swappedName.empty()) << "the folder was never made";
        EXPECT_NE(why.find("opening the new folder " + home_ + "/made/glowmites"),
                  std::string::npos)
            << why;
        EXPECT_EQ(ownershipOf(target), before);
        if (t.folder) {
            EXPECT_TRUE(fs::is_empty(target));
        }
        fs::remove_all(home_ + "/made");
        fs::remove_all(target);
    }
}

// The swap is only ever in the folders a save makes: the ones that exist are followed, links
// among them.
TEST_F(FolderSwap, ExistingFoldersOnTheWayMayBeLinks) {
    fs::create_directory(root_ + "/dotfiles");
    fs::create_directory_symlink(root_ + "/dotfiles", home_ + "/.config");
    EXPECT_EQ(replaceFileAtomically(home_ + "/.config/glowmites/registry.reg", "REGEDIT4\r\n"), "");
    EXPECT_TRUE(fs::is_regular_file(root_ + "/dotfiles/glowmites/registry.reg"));
    EXPECT_EQ(ownershipOf(root_ + "/dotfiles/glowmites").mode, 0700u);
}

}  // namespace
