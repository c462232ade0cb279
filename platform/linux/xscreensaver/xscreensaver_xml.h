#pragma once

// XScreenSaver's description of the saver (glowmites.xml): the settings panel that
// xscreensaver-settings builds for it, made from the settings table and the dialog template
// so that the panel offers what the dialog offers, in the same units and with the same defaults.

#include <string>

#include "platform/linux/dialog/dialog_template.h"

// The whole file. Throws std::logic_error when a setting has no range to offer.
std::string xscreensaverXml(const DialogTemplate& dialog);
