#pragma once

// --add-to-xscreensaver: lists Glowmites in the current user's XScreenSaver preferences
// (~/.xscreensaver), so that xscreensaver-settings shows it and the daemon may run it.

#include "saver/settings.h"

// The entry added runs the `stored` settings (those of the registry), so that XScreenSaver's
// panel shows what the dialog stored. Says on stdout what it did, or on stderr why it did
// nothing, and warns when XScreenSaver has no panel for Glowmites; returns the exit status.
int addToXScreenSaverList(const StoredValues& stored);
