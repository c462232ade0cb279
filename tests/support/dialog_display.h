#pragma once

// What the tests of the settings dialog share: a private X server, and whether the registry
// keeps what the dialog stores.

#include <string>

#include "support/xvfb.h"

// The server every test of this process shares, started on first use; from then on DISPLAY
// names it, for GTK in this process and for the programs the tests start.
const XvfbServer& sharedXServer();

// Whether this build's registry keeps a saved value: saves and loads a probe, then removes
// `registryFile` and brings the World and fps back to their start-up state. Until the registry
// file is in, the tests of what the dialog stores skip.
bool registryKeepsValues(const std::string& registryFile);
