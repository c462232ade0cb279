#pragma once

// The Linux side of platform/settings_sync.h, for the saver's own runs as well as the dialog.

#include <string>

#include "platform/linux/command_line/command_line.h"
#include "platform/settings_sync.h"

// When Glowmites is listed in ~/.xscreensaver, makes loadSettings read its entry's settings (over
// the defaults) in place of the registry's; else the registry's. Returns why the file could not
// be used ("PATH: reason"; the registry's settings are read then), or an empty string.
std::string useEntrySettings();

// The settings a saver run reads, as its command line asks. XScreenSaver runs its savers with
// -root (its preview adds -window-id) and gives them only the values that differ from the
// defaults, as its panel shows them: so for -root and -window-id the command line over the
// defaults is the whole of the settings. Every other run takes what the settings dialog shows
// (useEntrySettings), with the command line's values over it. Returns what useEntrySettings
// does.
std::string useSettingsFor(const Invocation& invocation);
