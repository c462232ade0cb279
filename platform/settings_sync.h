#pragma once

// Another program's copy of the saver's settings, kept equal to the stored ones. On Linux it is
// Glowmites' entry in XScreenSaver's list (~/.xscreensaver): XScreenSaver runs the saver with
// the options written there, and its settings panel shows and edits them. Windows has none, and
// both calls do nothing there.

#include "saver/settings.h"

// Before the dialog loads the settings: when there is such a copy, loadSettings reads it in place
// of the registry (the defaults, then the copy's values). Not ok, with a message for the user,
// when the copy cannot be read; the registry's settings are loaded then.
StoreResult useSyncedSettings();

// After the dialog stored `stored`: writes them to the copy, when there is one. Not ok, with a
// message for the user, when the copy cannot be changed.
StoreResult saveSyncedSettings(const StoredValues& stored);
