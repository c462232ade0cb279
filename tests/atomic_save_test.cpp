// Saving the settings is atomic: a program that saves in a loop is killed at random moments,
// and every time the registry file it leaves parses and holds one of the two complete sets of
// values it alternates between, never a mixture.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <thread>
#include <variant>

#include "platform/linux/registry/registry_document.h"
#include "saver/settings.h"
#include "support/child_process.h"
#include "support/stored_settings.h"
#include "support/temp_config.h"

namespace {

using namespace std::chrono_literals;

constexpr int killCount = 200;
// Long enough to cover several saves, each a write, two flushes and a rename.
constexpr auto longestWaitBeforeKill = 20ms;

// Waits up to five seconds for a byte on `fd`.
bool readyByte(int fd) {
    pollfd ready = {fd, POLLIN, 0};
    char byte = 0;
    return poll(&ready, 1, 5000) == 1 && read(fd, &byte, 1) == 1;
}

// Files the interrupted saves left beside the registry file.
int leftoverFiles(const TempConfigHome& config) {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(config.path() + "/glowmites"))
        count += entry.path().filename() != "registry.reg";
    return count;
}

TEST(AtomicSave, AKilledSaveLeavesTheOldValuesOrTheNew) {
    TempConfigHome config;  // the helper inherits it
    const StoredSettings sets[] = {alternativeSettings(0), alternativeSettings(1)};
    applyStoredSettings(sets[0]);
    saveSettings();

    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_int_distribution<long> waitMicroseconds(
        0, std::chrono::microseconds(longestWaitBeforeKill).count());
    int seen[2] = {0, 0};
    for (int kill = 0; kill < killCount; ++kill) {
        int ends[2];
        ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
        ChildProcessOptions options;
        options.inheritedFd = ends[1];
        ChildProcess saver({ATOMIC_SAVE_LOOP_PATH, std::to_string(ends[1])}, {}, options);
        close(ends[1]);
        const bool saving = readyByte(ends[0]);
        close(ends[0]);
        ASSERT_TRUE(saving) << saver.errorOutput();
        std::this_thread::sleep_for(std::chrono::microseconds(waitMicroseconds(random)));
        saver.signal(SIGKILL);
        ASSERT_EQ(saver.waitForExit(5s), -SIGKILL) << saver.errorOutput();

        const std::string bytes = config.readRegistry();
        ASSERT_TRUE(std::holds_alternative<RegistryDocument>(parseRegistry(bytes)))
            << "kill " << kill << " left:\n"
            << bytes;
        loadSettings();
        const StoredSettings loaded = storedSettings();
        const bool whole = loaded == sets[0] || loaded == sets[1];
        ASSERT_TRUE(whole) << "kill " << kill << " left:\n" << bytes;
        ++seen[loaded == sets[1]];
    }
    // The kills landed at different points of the loop.
    EXPECT_GT(seen[0], 0);
    EXPECT_GT(seen[1], 0);
    std::printf(
        "%d kills: %d left the defaults, %d the other set; %d interrupted saves left a "
        "temporary file\n",
        killCount, seen[0], seen[1], leftoverFiles(config));
}

}  // namespace
