#pragma once

// Idleness as the X server counts it, through its screen-saver extension (MIT-SCREEN-SAVER):
// the time since the last input, which players that keep the screen on reset with
// XResetScreenSaver. The server sends no event when that time passes a length of our own, so
// the source sets one wake-up for the moment it can, at the soonest, and asks again then.

#include <memory>
#include <string>

#include "platform/linux/idle/idle_source.h"

// Nothing when the display cannot be opened, lacks the extension, or already has XScreenSaver's
// daemon watching it (which the idle mode never fights); `why` then says which.
std::unique_ptr<IdleSource> openX11IdleSource(int timeoutSeconds, std::string& why);
