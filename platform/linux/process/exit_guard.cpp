/*
 * Serialises guarded writes and the forced exit on one mutex, which exitWhenUnguarded never
 * unlocks.
 */
#include "platform/linux/process/exit_guard.h"

#include <unistd.h>

namespace {

std::mutex& guardedWrites() {
    static std::mutex writes;
    return writes;
}

}  // namespace

ExitGuard::ExitGuard() : lock_(guardedWrites()) {}

void exitWhenUnguarded(int status) {
    guardedWrites().lock();
    _exit(status);
}
