#pragma once

// What is stored now, for the configuration dialog to see whether another program (such as
// XScreenSaver's settings panel, or a second dialog) changed the settings while it was open.

#include <optional>

#include "saver/settings.h"

// Every value as a run started now would load it (the other copy of platform/settings_sync.h
// when there is one, else the registry), leaving the Settings, fps and weights in memory as they
// were; none when the stored settings cannot be read.
std::optional<StoredValues> settingsStoredNow();
