// A forced exit never cuts a stored file's write: it waits for the write to end, so the file
// is whole and no temporary file is left beside it.

#include "platform/linux/process/exit_guard.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/linux/registry/registry_file_io.h"

namespace {

namespace fs = std::filesystem;

// Whether a save into `folder` is under way: its temporary file is there.
bool temporaryFileIn(const std::string& folder) {
    DIR* directory = opendir(folder.c_str());
    bool found = false;
    while (const dirent* entry = directory ? readdir(directory) : nullptr)
        found = found || std::string(entry->d_name).starts_with(".stored.");
    if (directory)
        closedir(directory);
    return found;
}

TEST(ExitGuard, AForcedExitWaitsForTheSaveUnderWay) {
    char folderName[] = "/tmp/glowmites-exit-guard-XXXXXX";
    ASSERT_NE(mkdtemp(folderName), nullptr);
    const std::string folder = folderName;
    const std::string path = folder + "/stored";
    const std::string bytes(16 << 20, 'g');
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // One thread forces the exit as soon as a save is seen under way; this one saves.
        std::thread([&] {
            while (!temporaryFileIn(folder)) {
            }
            exitWhenUnguarded(3);
        }).detach();
        for (int save = 0; save < 1000; ++save)
            replaceFileAtomically(path, bytes);
        _exit(1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 3) << "the exit was never forced";
    EXPECT_EQ(fs::file_size(path), bytes.size());
    EXPECT_FALSE(temporaryFileIn(folder));
    fs::remove_all(folder);
}

}  // namespace
