/*
 * Ties each scalar setting to its registry name, integer form, variable, dialog control and
 * accepted range in one table, and converts between live values and stored integers. A value goes
 * out through settingAsDouble and toStored, and comes back through fromStored and setSetting. The
 * ranges are only data here: neither conversion nor assignment enforces them, so a caller that
 * wants them kept must check first. The frame rate is a global outside Settings, so a table entry
 * can hold a plain pointer as well as a member pointer.
 */
#include "saver/settings.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "platform/window.h"
#include "saver/resource.h"
#include "util/utils.h"
#include "world/limits.h"

double fps = defaultFps;

// Every accepted range gives a scene with Glowmites in it: at least one Glowmite and one Bait,
// arrows of a visible size. The counts go up to the ceilings of world/limits.h, above which
// they would change nothing; the frame rate to 100, the fastest timer (10 ms).
const SettingValue settingValues[settingValueCount] = {
    {"minbaits", StoredForm::Count, &Settings::minbaits, IDC_MINBAITS, {1, maxBaits}},
    {"maxbaits", StoredForm::Count, &Settings::maxbaits, IDC_MAXBAITS, {1, maxBaits}},
    {"minmites", StoredForm::Count, &Settings::minmites, IDC_MINMITES, {1, maxGlowmites}},
    {"maxmites", StoredForm::Count, &Settings::maxmites, IDC_MAXMITES, {1, maxGlowmites}},
    {"fsize", StoredForm::Tenths, &Settings::fsize, IDC_FSIZE, {1, 100}},
    {"bspeed", StoredForm::Whole, &Settings::bspeed, IDC_BSPEED, {1, 500}},
    {"baccel", StoredForm::Whole, &Settings::baccel, IDC_BACCEL, {10, 6000}},
    {"fspeed", StoredForm::Whole, &Settings::fspeed, IDC_FSPEED, {1, 1000}},
    {"faccel", StoredForm::Whole, &Settings::faccel, IDC_FACCEL, {10, 3000}},
    {"hue_rate", StoredForm::Whole, &Settings::hue_rate, IDC_HUE_RATE, {0, 360}},
    {"tail_length", StoredForm::Tenths, &Settings::tail_length, IDC_TAIL_LENGTH, {1, 200}},
    {"tail_width", StoredForm::Tenths, &Settings::tail_width, IDC_TAIL_WIDTH, {1, 100}},
    {"tail_opaq", StoredForm::Hundredths, &Settings::tail_opaq, IDC_TAIL_OPAQ, {0, 100}},
    {"glow_factor", StoredForm::Tenths, &Settings::glow_factor, IDC_GLOW_FACTOR, {10, 100}},
    {"wind_speed", StoredForm::Tenths, &Settings::wind_speed, IDC_WIND_SPEED, {0, 300}},
    {"draw_bait", StoredForm::Flag, &Settings::draw_bait, IDC_DRAW_BAIT, {0, 1}},
    {"fast_forward",
     StoredForm::Count,
     &Settings::fast_forward,
     IDC_FAST_FORWARD,
     {1, maxSubStepsPerFrame}},
    {"fps", StoredForm::Whole, &fps, IDC_FPS, {1, 1000 / USER_TIMER_MINIMUM}},
};

namespace {

std::string modeValueName(const char* format, int key) {
    // A one-digit key needs 7 bytes with the terminator; snprintf cuts a longer name instead of
    // overrunning the buffer.
    char name[16];
    std::snprintf(name, sizeof name, format, key);
    return name;
}

// Stored units per 1.0 of the setting. toStored multiplies by it and fromStored divides, so 1.5 in
// Tenths becomes 15 and comes back as 1.5.
double scaleOf(StoredForm form) {
    switch (form) {
        case StoredForm::Tenths:
            return 10;
        case StoredForm::Hundredths:
            return 100;
        default:
            return 1;
    }
}

}  // namespace

// The match is exact, including case, and the result points into the static table, so it stays
// valid for the whole run.
const SettingValue* findSettingValue(const char* name) {
    for (const SettingValue& value : settingValues)
        if (std::strcmp(value.name, name) == 0)
            return &value;
    return nullptr;
}

std::string baitModeValueName(int key) {
    return modeValueName("bmode%d", key);
}
std::string majorModeValueName(int key) {
    return modeValueName("smode%d", key);
}

// Relies on the column's ids being consecutive and in key order: key 3 gives 1020 + 3 - 1 = 1022.
// A key past the table gives 0 too.
int baitModeDialogId(int key) {
    return key >= 1 && key < modeKeyCount ? IDC_WEIGHT_NORMAL + key - 1 : 0;
}
int majorModeDialogId(int key) {
    return key >= 1 && key < modeKeyCount ? IDC_WEIGHT_ALL_SWARM + key - 1 : 0;
}

std::int32_t toStored(double value, StoredForm form) {
    if (form == StoredForm::Flag)
        return value != 0 ? 1 : 0;
    const double scaled = value * scaleOf(form);
    // NaN fails both limit tests below and would reach the integer cast, which is undefined for
    // it.
    if (std::isnan(scaled))
        return 0;
    // A product within rounding error of a whole number is that number: 0.29 * 100 is
    // 28.999999999999996 and must store 29. Real fractions (22.5) still truncate.
    const double nearest = std::round(scaled);
    // Relative for large values, because rounding error grows with them, but never below 1e-9, so
    // that it does not vanish near zero.
    const double tolerance = 1e-9 * std::fmax(1.0, std::fabs(scaled));
    const double whole = std::fabs(scaled - nearest) <= tolerance ? nearest : std::trunc(scaled);
    constexpr double lowest = std::numeric_limits<std::int32_t>::min();
    constexpr double highest = std::numeric_limits<std::int32_t>::max();
    // The limits are tested while the value is still a double, since casting one outside the
    // 32-bit range is undefined. Infinities end here as well.
    if (whole <= lowest)
        return std::numeric_limits<std::int32_t>::min();
    if (whole >= highest)
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(whole);
}

double fromStored(std::int32_t stored, StoredForm form) {
    // Stricter than toStored, which turns every non-zero value into 1: a stored 2 or -1 reads as
    // off.
    if (form == StoredForm::Flag)
        return stored == 1 ? 1 : 0;
    return stored / scaleOf(form);
}

double settingAsDouble(const SettingValue& value, const Settings& settings) {
    return std::visit(
        [&](auto target) -> double {
            // The branch is chosen at compile time because a plain pointer cannot be applied to
            // settings; for such an entry the settings argument is ignored.
            if constexpr (std::is_same_v<decltype(target), double*>) {
                return *target;
            } else {
                return static_cast<double>(settings.*target);
            }
        },
        value.target);
}

void setSetting(const SettingValue& value, Settings& settings, double v) {
    std::visit(
        [&](auto target) {
            if constexpr (std::is_same_v<decltype(target), double*>) {
                *target = v;
            } else if constexpr (std::is_same_v<decltype(target), bool Settings::*>) {
                settings.*target = v != 0;
            } else if constexpr (std::is_same_v<decltype(target), std::int32_t Settings::*>) {
                // Counts drop their fraction and saturate: 2.7 becomes 2 and NaN becomes 0. The
                // double targets take the value unchanged.
                settings.*target = toStored(v, StoredForm::Count);
            } else {
                settings.*target = v;
            }
        },
        value.target);
}

void setDefaultWeights(WeightedTable& baitModeWeights, WeightedTable& majorModeWeights) {
    // Emptying both tables first lets this run again without appending the keys a second time.
    baitModeWeights.clear();
    majorModeWeights.clear();
    for (int key = 0; key < modeKeyCount; ++key)
        baitModeWeights.append(key, 10);
    // These replace two of the tens just appended, so the weights add up to 95: 20, 15 and six
    // tens.
    baitModeWeights.setWeight(1, 20);
    baitModeWeights.setWeight(5, 15);
    for (int key = 0; key < modeKeyCount; ++key)
        majorModeWeights.append(key, 10);
    majorModeWeights.setWeight(1, 5);
}
