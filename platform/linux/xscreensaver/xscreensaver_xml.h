#pragma once

// XScreenSaver's description of the saver (glowmites.xml): the settings panel that
// xscreensaver-settings builds for it, made from the settings table and the dialog template
// so that the panel offers what the dialog offers, in the same units and with the same defaults.

#include <string>

#include "platform/linux/dialog/dialog_template.h"

// The whole file. Throws std::logic_error when the settings table and the dialog template
// disagree: a setting without its field, a default outside the range its field accepts.
std::string xscreensaverXml(const DialogTemplate& dialog);
