#pragma once

// Registry files holding chosen values, and the combinations of values that are each bounded
// alone but multiply: sub-steps times Glowmites times samples.

#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

using StoredValues = std::vector<std::pair<std::string, std::int32_t>>;

// The file as the registry editor would export it, holding these values.
std::string registryFileWith(const StoredValues& values);
// The same values as the command-line options that give them: "-name" "value" for each.
std::vector<std::string> optionsWith(const StoredValues& values);

struct SettingsCombination {
    const char* name;
    StoredValues values;
};

void PrintTo(const SettingsCombination& combination, std::ostream* out);

const std::vector<SettingsCombination>& hostileCombinations();
