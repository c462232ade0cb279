#pragma once

// Opens descriptors 0, 1 and 2 on /dev/null where they are closed. A program started with one
// of them closed would otherwise hand that number to the next file or pipe it opens, and its
// messages on stderr would land there: in the stop-signal pipe they read as a request to stop.
// Call it first thing, before anything opens a file.
void openClosedStandardDescriptors();
