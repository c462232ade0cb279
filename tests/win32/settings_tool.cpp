// Reads or changes the stored settings through the saver's own settings store, so that the
// Linux and the Windows builds can be compared on one registry key.
//
//   settings_tool print               every stored value as "name integer", in store order
//   settings_tool store NAME=N ...    loads, sets the named values (stored integers), saves;
//                                     exits 1 with the reason when the save fails

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "saver/settings.h"
#include "util/utils.h"
#include "world/world.h"

namespace {

struct WeightColumn {
    WeightedTable& table;
    std::string (*valueName)(int);
};

void printSettings() {
    for (const SettingValue& value : settingValues)
        std::printf("%s %d\n", value.name,
                    toStored(settingAsDouble(value, world.settings), value.form));
    for (const WeightColumn column : {WeightColumn{world.baitModeWeights, baitModeValueName},
                                      WeightColumn{world.majorModeWeights, majorModeValueName}}) {
        for (const WeightedEntry& entry : column.table.entries())
            std::printf("%s %d\n", column.valueName(entry.key).c_str(),
                        toStored(entry.weight, StoredForm::Whole));
    }
}

bool storeValue(const std::string& name, std::int32_t stored) {
    for (const SettingValue& value : settingValues) {
        if (name == value.name) {
            setSetting(value, world.settings, fromStored(stored, value.form));
            return true;
        }
    }
    for (const WeightColumn column : {WeightColumn{world.baitModeWeights, baitModeValueName},
                                      WeightColumn{world.majorModeWeights, majorModeValueName}}) {
        for (int key = 0; key < modeKeyCount; ++key) {
            if (name == column.valueName(key)) {
                column.table.setWeight(key, stored);
                return true;
            }
        }
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "print") == 0) {
        loadSettings();
        printSettings();
        return 0;
    }
    if (argc >= 3 && std::strcmp(argv[1], "store") == 0) {
        loadSettings();
        for (int i = 2; i < argc; ++i) {
            const char* equals = std::strchr(argv[i], '=');
            if (!equals ||
                !storeValue(std::string(argv[i], static_cast<std::size_t>(equals - argv[i])),
                            static_cast<std::int32_t>(std::atol(equals + 1)))) {
                std::fprintf(stderr, "settings_tool: not a stored value: %s\n", argv[i]);
                return 2;
            }
        }
        const StoreResult saved = saveSettings();
        if (!saved.ok)
            std::fprintf(stderr, "settings_tool: %s\n", saved.message.c_str());
        return saved.ok ? 0 : 1;
    }
    std::fprintf(stderr, "usage: settings_tool print | settings_tool store NAME=N ...\n");
    return 2;
}
