#include "platform/linux/process/freed_heap.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace {

TEST(FreedHeap, OnlyTheUsersOwnMallocTunablesStopIt) {
    struct Case {
        const char* tunables;
        bool tunesMalloc;
    };
    const Case cases[] = {
        {"", false},
        {"glibc.malloc.trim_threshold=268435456", true},
        {"glibc.elision.enable=1:glibc.malloc.arena_max=2", true},
        {"glibc.cpu.hwcaps=-AVX2:glibc.pthread.rseq=0", false},
        {"x.glibc.malloc.check=1", false},
        {"glibc.mallocx=1:", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tunesMalloc(c.tunables), c.tunesMalloc) << c.tunables;
}

TEST(FreedHeap, FreedTopOfTheHeapStaysForTheNextFrame) {
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "the sanitizer's allocator has a heap of its own";
#endif
    unsetenv("GLIBC_TUNABLES");
    keepFreedHeap();
    // 4 MiB in blocks too large for glibc's per-thread caches and too small to be mapped alone,
    // well past the 128 KiB of free top it keeps by itself.
    std::vector<void*> blocks(2048);
    for (void*& block : blocks)
        block = std::malloc(2048);
    const void* top = sbrk(0);
    for (void* block : blocks)
        std::free(block);
    EXPECT_EQ(sbrk(0), top);
}

}  // namespace
