/*
 * Carries the tuned values between the World in memory, a list of named 32-bit integers and the
 * current user's registry key. A load resets the World to its defaults and lays the values it
 * finds over them; a save writes the list that storedValues builds, so both use the same names and
 * units. A flag shared by the two load functions remembers that a load was tried.
 */
#include "platform/registry.h"
#include "saver/settings.h"
#include "world/world.h"

namespace {

// A value counts only when it is exactly four bytes: longer ones fail to fit, shorter ones
// have no defined high bytes and are treated as missing.
bool queryInt(HKEY key, const char* name, std::int32_t& out) {
    BYTE data[4] = {};
    // The size goes in as the room in the buffer and comes back as the length of the value, so a
    // two-byte value is read with success and only the size test below turns it away.
    DWORD size = sizeof data;
    if (RegQueryValueExA(key, name, nullptr, nullptr, data, &size) != ERROR_SUCCESS)
        return false;
    if (size != sizeof data)
        return false;
    // Lowest byte first, whatever the byte order of the machine: 2D 00 00 00 gives 45 and FF FF FF
    // FF gives -1. Each byte is widened to unsigned before its shift, since a high byte moved up
    // 24 places would not fit a signed int.
    out = static_cast<std::int32_t>(
        static_cast<std::uint32_t>(data[0]) | static_cast<std::uint32_t>(data[1]) << 8 |
        static_cast<std::uint32_t>(data[2]) << 16 | static_cast<std::uint32_t>(data[3]) << 24);
    return true;
}

LONG setInt(HKEY key, const char* name, std::int32_t value) {
    // Shifting the unsigned form splits negative numbers into bytes too: -5 becomes 0xFFFFFFFB and
    // is stored as FB FF FF FF.
    const auto u = static_cast<std::uint32_t>(value);
    const BYTE data[4] = {static_cast<BYTE>(u), static_cast<BYTE>(u >> 8),
                          static_cast<BYTE>(u >> 16), static_cast<BYTE>(u >> 24)};
    return RegSetValueExA(key, name, 0, REG_DWORD, data, sizeof data);
}

// Keeps the first failure of a series of registry calls.
void noteFailure(LONG& first, LONG result) {
    if (first == ERROR_SUCCESS)
        first = result;
}

void loadWeights(HKEY key, WeightedTable& table, std::string (*valueName)(int)) {
    for (int i = 0; i < modeKeyCount; ++i) {
        std::int32_t stored;
        // A weight that is absent or of the wrong size keeps what the table has; `stored` is set
        // only when queryInt succeeds.
        if (queryInt(key, valueName(i).c_str(), stored))
            table.setWeight(i, stored);
    }
}

void addWeights(StoredValues& values, const WeightedTable& table, std::string (*valueName)(int)) {
    // Entry i holds key i: the tables always keep the keys 0..7 in key order.
    for (int i = 0; i < modeKeyCount; ++i) {
        const double weight =
            i < static_cast<int>(table.entries().size()) ? table.entries()[i].weight : 0;
        values.emplace_back(valueName(i), toStored(weight, StoredForm::Whole));
    }
}

StoreResult loadFailure(LONG error) {
    return {false, "Glowmites could not read its settings from " +
                       registryKeyLocation(settingsRegistryKey) + ": " + registryErrorText(error) +
                       ".\n\nThe defaults are shown, and changes cannot be saved until it is "
                       "fixed or removed."};
}

StoreResult saveFailure(LONG error) {
    return {false, "Glowmites could not save the settings to " +
                       registryKeyLocation(settingsRegistryKey) + ": " + registryErrorText(error) +
                       "."};
}

}  // namespace

StoredValues storedValues() {
    StoredValues values;
    for (const SettingValue& value : settingValues)
        values.emplace_back(value.name,
                            toStored(settingAsDouble(value, world.settings), value.form));
    addWeights(values, world.baitModeWeights, baitModeValueName);
    addWeights(values, world.majorModeWeights, majorModeValueName);
    return values;
}

void setStoredValues(const StoredValues& values) {
    for (const auto& [name, stored] : values) {
        // A weight name such as bmode3 is no scalar setting, so it falls through to the loop and
        // sets key 3.
        if (const SettingValue* value = findSettingValue(name.c_str())) {
            setSetting(*value, world.settings, fromStored(stored, value->form));
            continue;
        }
        for (int key = 0; key < modeKeyCount; ++key) {
            if (name == baitModeValueName(key))
                world.baitModeWeights.setWeight(key, stored);
            else if (name == majorModeValueName(key))
                world.majorModeWeights.setWeight(key, stored);
        }
    }
}

namespace {

bool settingsLoaded = false;

}  // namespace

StoreResult loadSettings() {
    // Set before anything can fail, so a load that failed counts too and loadSettingsOnce does not
    // try again.
    settingsLoaded = true;
    world.setDefaults();
    HKEY key;
    const LONG opened =
        RegOpenKeyExA(HKEY_CURRENT_USER, settingsRegistryKey, 0, KEY_QUERY_VALUE, &key);
    if (opened == ERROR_FILE_NOT_FOUND)
        return {};
    if (opened != ERROR_SUCCESS)
        return loadFailure(opened);
    for (const SettingValue& value : settingValues) {
        std::int32_t stored;
        if (queryInt(key, value.name, stored))
            setSetting(value, world.settings, fromStored(stored, value.form));
    }
    loadWeights(key, world.baitModeWeights, baitModeValueName);
    loadWeights(key, world.majorModeWeights, majorModeValueName);
    RegCloseKey(key);
    return {};
}

void loadSettingsOnce() {
    if (!settingsLoaded)
        loadSettings();
}

StoreResult saveSettings() {
    HKEY key;
    const LONG created =
        RegCreateKeyExA(HKEY_CURRENT_USER, settingsRegistryKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_WRITE, nullptr, &key, nullptr);
    if (created != ERROR_SUCCESS)
        return saveFailure(created);
    LONG failure = ERROR_SUCCESS;
    // setInt runs before noteFailure looks at its result, so one refused value does not keep the
    // later ones from being written.
    for (const auto& [name, value] : storedValues())
        noteFailure(failure, setInt(key, name.c_str(), value));
    // The close commits the values (on Linux it writes the file), so its failure comes first.
    if (const LONG closed = RegCloseKey(key); closed != ERROR_SUCCESS)
        failure = closed;
    if (failure != ERROR_SUCCESS)
        return saveFailure(failure);
    return {};
}
