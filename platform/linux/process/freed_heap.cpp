/*
 * Raises glibc's heap trim threshold to keptFreeHeapBytes, unless the environment already tunes
 * malloc.
 */
#include "platform/linux/process/freed_heap.h"

#include <malloc.h>

#include <cstdlib>

bool tunesMalloc(std::string_view tunables) {
    // A colon-separated list of name=value; malloc's names all start so.
    constexpr std::string_view prefix = "glibc.malloc.";
    while (!tunables.empty()) {
        const std::size_t end = tunables.find(':');
        // Without a colon, end is npos and substr takes the whole rest; "a=1:glibc.malloc.x=2"
        // matches on the second pass.
        if (tunables.substr(0, end).starts_with(prefix))
            return true;
        if (end == std::string_view::npos)
            break;
        tunables.remove_prefix(end + 1);
    }
    return false;
}

void keepFreedHeap() {
    if (const char* tunables = std::getenv("GLIBC_TUNABLES"); tunables && tunesMalloc(tunables))
        return;
    mallopt(M_TRIM_THRESHOLD, static_cast<int>(keptFreeHeapBytes));
}
