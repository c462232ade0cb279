#pragma once

// The command-line options that set a stored value for one run: one per entry of the settings
// table and one per mode weight, named after the registry value and taking the whole number
// the registry stores (and the dialog shows: tenths, hundredths).

#include <cstdint>
#include <string>
#include <vector>

#include "saver/settings.h"

struct SettingOption {
    std::string name;       // without its leading dash, e.g. "tail-opaq"
    std::string valueName;  // registry value, e.g. "tail_opaq" or "bmode3"
    StoredForm form;        // Whole for the mode weights
    int dialogId;           // the dialog field that edits the value; 0 when it has none
    std::int32_t defaultStored;
    StoredRange accepted;  // what the dialog accepts; the option itself takes any number
};

// The 18 settings in table order, then bmode0..7 and smode0..7.
const std::vector<SettingOption>& settingOptions();

// The option named `name` (without its dash), or null.
const SettingOption* findSettingOption(const std::string& name);
