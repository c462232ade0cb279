#pragma once

// Values that stand in for stored ones for this run only, as a command line asks. A key opened
// for reading sees them as if the registry file held them; a key opened for writing does not,
// so they are never saved. When they are the whole key, the file is not read for it at all:
// the key holds these values and no others.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct RegistryOverlay {
    std::string keyPath;  // below HKEY_CURRENT_USER, e.g. "Software\\Glowmites\\2.0"
    std::vector<std::pair<std::string, std::int32_t>> dwordValues;  // name, value
    bool wholeKey = false;
};

void setRegistryOverlay(RegistryOverlay overlay);
const RegistryOverlay& registryOverlay();
