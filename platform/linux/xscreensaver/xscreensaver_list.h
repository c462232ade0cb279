#pragma once

// --add-to-xscreensaver: lists Glowmites in the current user's XScreenSaver preferences
// (~/.xscreensaver), so that xscreensaver-settings shows it and the daemon may run it.

// Says on stdout what it did, or on stderr why it did nothing; returns the exit status.
int addToXScreenSaverList();
