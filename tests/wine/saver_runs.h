#pragma once

// What the Wine tests of savers share: where the Windows programs are, how long to wait, and
// the probe's host window that a preview draws in or a settings dialog belongs to.

#include <memory>
#include <string>

#include "wine_session.h"

// Wine and the first frame can be slow on a loaded machine; closing is quick.
inline constexpr auto startTimeout = 30s;
inline constexpr auto closeTimeout = 10s;

std::string probeProgram();

// The program's output and errors, for failure messages.
std::string describe(ChildProcess& process);

struct HostedSaver {
    unsigned long long handle = 0;            // the host window
    int x = 0, y = 0, width = 0, height = 0;  // its client area on the screen
};

// Opens the probe's host window and runs `saver` with `option` followed by the window's
// handle ("/p " for a preview, "/c:" for an owned settings dialog). `hosted` stays zero when
// the host did not come up.
std::unique_ptr<ChildProcess> startHost(WineSession& wine, const std::string& saver,
                                        const std::string& option, HostedSaver& hosted);

// Has the probe give the host window a client area of `width` x `height`; `hosted` then holds
// its new place and size. False when the probe did not report it.
bool resizeHost(ChildProcess& host, int width, int height, HostedSaver& hosted);
