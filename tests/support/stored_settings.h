#pragma once

// The 34 registry values as the World holds them, as the signed integers they are stored as, in
// the order they are read and written; and two complete sets of them that differ in every value.

#include <cstdint>
#include <string>
#include <vector>

using StoredSettings = std::vector<std::int32_t>;

// The names of the 34 values, in the same order.
std::vector<std::string> storedSettingNames();

// What saving the World's settings now would store.
StoredSettings storedSettings();
// Gives the World's settings, fps and mode weights these stored values.
void applyStoredSettings(const StoredSettings& values);

// Set 0 is the defaults; set 1 moves every value by one and flips the flag.
StoredSettings alternativeSettings(int set);
