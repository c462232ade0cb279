/*
 * Writes a list of named values in two forms, registry file text and command-line options, so that
 * the same combination can reach the saver either way. It also holds the table of extreme
 * combinations, built partly from the full list of stored setting names.
 */
#include "support/combined_settings.h"

#include <cinttypes>
#include <cstdio>

#include "platform/linux/command_line/setting_options.h"
#include "support/stored_settings.h"

std::string registryFileWith(const StoredValues& values) {
    std::string file = "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Glowmites\\2.0]\r\n";
    for (const auto& [name, stored] : values) {
        // A name may have up to 44 characters: the other 19 and the terminating null fill the 64
        // bytes.
        char line[64];
        // The cast gives the two's complement bits a dword holds: 10 becomes 0000000a and -1
        // becomes ffffffff.
        std::snprintf(line, sizeof line, "\"%s\"=dword:%08" PRIx32 "\r\n", name.c_str(),
                      static_cast<std::uint32_t>(stored));
        file += line;
    }
    return file;
}

std::vector<std::string> optionsWith(const StoredValues& values) {
    std::vector<std::string> options;
    for (const auto& [name, stored] : values) {
        for (const SettingOption& option : settingOptions()) {
            // A value whose name matches no option is left out. Numbers are passed in signed
            // decimal, so -1 stays "-1".
            if (option.valueName == name) {
                options.push_back("-" + option.name);
                options.push_back(std::to_string(stored));
            }
        }
    }
    return options;
}

void PrintTo(const SettingsCombination& combination, std::ostream* out) {
    *out << combination.name;
}

namespace {

StoredValues everyValueAt(std::int32_t stored) {
    StoredValues values;
    for (const std::string& name : storedSettingNames())
        values.emplace_back(name, stored);
    return values;
}

}  // namespace

const std::vector<SettingsCombination>& hostileCombinations() {
    // Built on the first call and kept until the process ends, so the returned reference stays
    // valid.
    static const std::vector<SettingsCombination> combinations = {
        {"MostMitesLongestTailsMostSubStepsFastest",
         {{"minmites", INT32_MAX},
          {"maxmites", INT32_MAX},
          {"tail_length", INT32_MAX},
          {"fast_forward", INT32_MAX},
          {"fps", 1000}}},
        {"EveryValueAtTheMost", everyValueAt(INT32_MAX)},
        {"EveryValueMinusOne", everyValueAt(-1)},
        {"EveryValueAtTheLeast", everyValueAt(INT32_MIN)},
        {"TenMitesShortTailsTenSubSteps",
         {{"maxmites", 10}, {"tail_length", 10}, {"fast_forward", 10}}},
        {"FastestWithMostSubSteps", {{"fps", 1000}, {"fast_forward", INT32_MAX}}},
    };
    return combinations;
}
