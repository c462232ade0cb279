#include "platform/registry.h"
#include "saver/settings.h"
#include "world/world.h"

namespace {

// A value counts only when it is exactly four bytes: longer ones fail to fit, shorter ones
// have no defined high bytes and are treated as missing.
bool queryInt(HKEY key, const char* name, std::int32_t& out) {
    BYTE data[4] = {};
    DWORD size = sizeof data;
    if (RegQueryValueExA(key, name, nullptr, nullptr, data, &size) != ERROR_SUCCESS) return false;
    if (size != sizeof data) return false;
    out = static_cast<std::int32_t>(static_cast<std::uint32_t>(data[0]) |
                                    static_cast<std::uint32_t>(data[1]) << 8 |
                                    static_cast<std::uint32_t>(data[2]) << 16 |
                                    static_cast<std::uint32_t>(data[3]) << 24);
    return true;
}

void setInt(HKEY key, const char* name, std::int32_t value) {
    const auto u = static_cast<std::uint32_t>(value);
    const BYTE data[4] = {static_cast<BYTE>(u), static_cast<BYTE>(u >> 8),
                          static_cast<BYTE>(u >> 16), static_cast<BYTE>(u >> 24)};
    RegSetValueExA(key, name, 0, REG_DWORD, data, sizeof data);
}

void loadWeights(HKEY key, WeightedTable& table, std::string (*valueName)(int)) {
    for (int i = 0; i < modeKeyCount; ++i) {
        std::int32_t stored;
        if (queryInt(key, valueName(i).c_str(), stored)) table.setWeight(i, stored);
    }
}

void saveWeights(HKEY key, const WeightedTable& table, std::string (*valueName)(int)) {
    // Entry i holds key i: the tables always keep the keys 0..7 in key order.
    for (int i = 0; i < modeKeyCount; ++i) {
        const double weight = i < static_cast<int>(table.entries().size())
                                  ? table.entries()[i].weight
                                  : 0;
        setInt(key, valueName(i).c_str(), toStored(weight, StoredForm::Whole));
    }
}

}  // namespace

void loadSettings() {
    world.setDefaults();
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, settingsRegistryKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return;
    for (const SettingValue& value : settingValues) {
        std::int32_t stored;
        if (queryInt(key, value.name, stored))
            setSetting(value, world.settings, fromStored(stored, value.form));
    }
    loadWeights(key, world.baitModeWeights, baitModeValueName);
    loadWeights(key, world.majorModeWeights, majorModeValueName);
    RegCloseKey(key);
}

void saveSettings() {
    HKEY key;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, settingsRegistryKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return;
    for (const SettingValue& value : settingValues)
        setInt(key, value.name, toStored(settingAsDouble(value, world.settings), value.form));
    saveWeights(key, world.baitModeWeights, baitModeValueName);
    saveWeights(key, world.majorModeWeights, majorModeValueName);
    RegCloseKey(key);
}
