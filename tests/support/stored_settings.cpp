/*
 * Converts between the global World and a flat list of stored integers. The list holds the entries
 * of settingValues first, then the Bait mode weights, then the major mode weights; the names, the
 * reading and the writing must all keep this order, because values are matched by position alone.
 */
#include "support/stored_settings.h"

#include "saver/settings.h"
#include "world/world.h"

namespace {

WeightedTable& weightTable(int table) {
    return table == 0 ? world.baitModeWeights : world.majorModeWeights;
}

}  // namespace

std::vector<std::string> storedSettingNames() {
    std::vector<std::string> names;
    for (const SettingValue& value : settingValues)
        names.push_back(value.name);
    for (auto valueName : {baitModeValueName, majorModeValueName}) {
        for (int key = 0; key < modeKeyCount; ++key)
            names.push_back(valueName(key));
    }
    return names;
}

StoredSettings storedSettings() {
    StoredSettings values;
    for (const SettingValue& value : settingValues)
        values.push_back(toStored(settingAsDouble(value, world.settings), value.form));
    for (int table = 0; table < 2; ++table) {
        for (int key = 0; key < modeKeyCount; ++key)
            values.push_back(toStored(weightTable(table).entries()[key].weight, StoredForm::Whole));
    }
    return values;
}

void applyStoredSettings(const StoredSettings& values) {
    // The index runs on through both loops, so the list must hold a value for every setting and
    // every weight.
    std::size_t i = 0;
    for (const SettingValue& value : settingValues) {
        setSetting(value, world.settings, fromStored(values[i++], value.form));
    }
    for (int table = 0; table < 2; ++table) {
        for (int key = 0; key < modeKeyCount; ++key)
            weightTable(table).setWeight(key, values[i++]);
    }
}

StoredSettings alternativeSettings(int set) {
    // This resets the World and fps, for set 1 as well: the caller gets the values back and must
    // apply them itself.
    world.setDefaults();
    fps = defaultFps;
    StoredSettings values = storedSettings();
    if (set == 0)
        return values;
    for (std::size_t i = 0; i < values.size(); ++i) {
        // The size test comes first because the weights lie beyond the end of settingValues; they
        // are never flags. A flag goes from 0 to 1 or from 1 to 0, where adding one could leave
        // that range.
        const bool flag = i < std::size(settingValues) && settingValues[i].form == StoredForm::Flag;
        values[i] = flag ? 1 - values[i] : values[i] + 1;
    }
    return values;
}
