#pragma once

// The values a user tunes, their defaults, and the one table that maps each of them to its
// registry value and its dialog control.

#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

class WeightedTable;

// The defaults are the member initialisers.
struct Settings {
    std::int32_t fast_forward = 1;  // sub-steps per frame
    std::int32_t minbaits = 2;
    std::int32_t maxbaits = 5;
    std::int32_t minmites = 100;
    std::int32_t maxmites = 175;
    double fsize = 1.5;         // arrow size, scene units
    double bspeed = 50;         // Bait speed limit per axis
    double baccel = 600;        // Bait acceleration
    double fspeed = 100;        // Glowmite speed limit per axis
    double faccel = 300;        // Glowmite acceleration
    double hue_rate = 15;       // degrees per second
    double tail_length = 2.25;  // seconds a Tail sample lives
    double tail_width = 2.5;    // half-width of a Tail
    double tail_opaq = 0.6;     // highest Tail opacity
    double glow_factor = 2.0;   // width factor of glowing Tail samples
    double wind_speed = 3.0;    // limit of each wind component
    bool draw_bait = false;
};

// Frames per second; beside the World rather than in it, and left alone by setDefaults.
inline constexpr double defaultFps = 20;
extern double fps;

// How a setting maps to the signed 32-bit integer stored in the registry and shown in the
// dialog's fields.
enum class StoredForm { Count, Whole, Tenths, Hundredths, Flag };

using SettingTarget =
    std::variant<std::int32_t Settings::*, double Settings::*, bool Settings::*, double*>;

// The whole numbers a dialog field accepts and XScreenSaver's panel offers, in the stored form
// (tenths, hundredths). The registry and the command line may still hold any number.
struct StoredRange {
    std::int32_t lowest;
    std::int32_t highest;
};

struct SettingValue {
    const char* name;  // registry value name
    StoredForm form;
    SettingTarget target;
    int dialogId;  // edit field or check box of the configuration dialog
    StoredRange accepted;
};

// The 18 scalar values in the order they are read and written.
inline constexpr int settingValueCount = 18;
extern const SettingValue settingValues[settingValueCount];

// A minimum and the maximum it must not pass, by registry name: both accepted alone, they are
// refused together when the minimum is the larger.
struct SettingBounds {
    const char* minimum;
    const char* maximum;
};
inline constexpr SettingBounds settingBounds[] = {{"minbaits", "maxbaits"},
                                                  {"minmites", "maxmites"}};

// The setting with this registry name, or null.
const SettingValue* findSettingValue(const char* name);

// Mode weight tables: registry names "bmode%d" and "smode%d" for keys 0..7.
inline constexpr int modeKeyCount = 8;
// The weights a dialog field accepts and the panel offers.
inline constexpr StoredRange modeWeightRange = {0, 100};
std::string baitModeValueName(int key);
std::string majorModeValueName(int key);
// The dialog field that edits key `key` of the per-swarm or major weight table: field k of a
// column shows key k + 1, the mode its label names; key 0 (no mode change) has none and gives 0.
int baitModeDialogId(int key);
int majorModeDialogId(int key);

// The integer form of a value. Scaled forms truncate real fractions (2.25 tenths -> 22) but a
// value that is a whole number of units within floating-point error keeps that number
// (0.29 hundredths -> 29, not 28). Out-of-range values saturate; NaN gives 0.
std::int32_t toStored(double value, StoredForm form);
double fromStored(std::int32_t stored, StoredForm form);

// The setting's current value, as a double (counts and flags included), and its assignment.
double settingAsDouble(const SettingValue& value, const Settings& settings);
void setSetting(const SettingValue& value, Settings& settings, double v);

// Fills both tables with their default weights, keys 0..7 in order.
void setDefaultWeights(WeightedTable& baitModeWeights, WeightedTable& majorModeWeights);

// The current user's registry key that holds every value.
inline constexpr const char* settingsRegistryKey = "Software\\Glowmites\\2.0";

// How a load or a save went: `ok`, or else a message for the user that names where the
// settings live and what went wrong.
struct StoreResult {
    bool ok = true;
    std::string message;
};

// Registry value names with their integers, as a save writes them.
using StoredValues = std::vector<std::pair<std::string, std::int32_t>>;

// Every value a save writes, in the order it writes them: the 18 scalar values, then bmode0..7
// and smode0..7, from the current Settings, fps and weight tables.
StoredValues storedValues();
// Sets the Settings, fps and weights named in `values` from their stored integers, as a load
// does; names that are no stored value are ignored.
void setStoredValues(const StoredValues& values);

// Defaults, then whatever the current user's registry key holds. A missing key is no fault; a
// key or registry file that cannot be read is (the defaults stay, and saving is refused on
// Linux until the file is fixed or removed).
StoreResult loadSettings();
// loadSettings, unless this process has loaded them already: a host that reads them before its
// saver window starts (to choose how to draw) and the window share one reading, and one report
// of a fault in it.
void loadSettingsOnce();
// Writes every value to the current user's registry key; not ok when the key cannot be created
// or a value cannot be written or committed.
StoreResult saveSettings();
