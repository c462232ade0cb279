#pragma once

// XScreenSaver's description of the saver (glowmites.xml): the settings panel that
// xscreensaver-settings builds for it, made from the settings table and the dialog template
// so that the panel offers what the dialog offers, in the same units and with the same defaults.

#include <string>
#include <vector>

#include "platform/linux/command_line/setting_options.h"
#include "platform/linux/dialog/dialog_template.h"
#include "saver/settings.h"

// The whole file. Throws std::logic_error when the settings table and the dialog template
// disagree: a setting without its field, a default outside the range its field accepts.
std::string xscreensaverXml(const DialogTemplate& dialog);

// The panel's three columns, each top to bottom, filled in turn with rows of the same count:
// the settings in the dialog's reading order (row by row, left to right), then the per-swarm and
// the major mode weights. A check box shares the row of the setting before it.
std::vector<std::vector<const SettingOption*>> panelColumns(const DialogTemplate& dialog);

// The options the panel gives for `stored` (registry value names and integers), as it writes
// them after its command: only the values that differ from their defaults, in the panel's
// order, each after a space. Draw baits checked is "-baits"; "-no-baits" is only written for a
// flag whose default is on.
std::string panelOptions(const DialogTemplate& dialog, const StoredValues& stored);
