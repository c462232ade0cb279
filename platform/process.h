#pragma once

// The running program's process id, which each system hands out in its own way.

#ifdef _WIN32
#include <windows.h>

inline unsigned long currentProcessId() {
    return GetCurrentProcessId();
}
#else
#include <unistd.h>

inline unsigned long currentProcessId() {
    return static_cast<unsigned long>(getpid());
}
#endif
