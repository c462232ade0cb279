#include "saver/settings.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "util/utils.h"

double fps = defaultFps;

const SettingValue settingValues[settingValueCount] = {
    {"minbaits", StoredForm::Count, &Settings::minbaits, 1000},
    {"maxbaits", StoredForm::Count, &Settings::maxbaits, 1001},
    {"minmites", StoredForm::Count, &Settings::minmites, 1002},
    {"maxmites", StoredForm::Count, &Settings::maxmites, 1003},
    {"fsize", StoredForm::Tenths, &Settings::fsize, 1004},
    {"bspeed", StoredForm::Whole, &Settings::bspeed, 1005},
    {"baccel", StoredForm::Whole, &Settings::baccel, 1006},
    {"fspeed", StoredForm::Whole, &Settings::fspeed, 1007},
    {"faccel", StoredForm::Whole, &Settings::faccel, 1008},
    {"hue_rate", StoredForm::Whole, &Settings::hue_rate, 1009},
    {"tail_length", StoredForm::Tenths, &Settings::tail_length, 1010},
    {"tail_width", StoredForm::Tenths, &Settings::tail_width, 1011},
    {"tail_opaq", StoredForm::Hundredths, &Settings::tail_opaq, 1012},
    {"glow_factor", StoredForm::Tenths, &Settings::glow_factor, 1013},
    {"wind_speed", StoredForm::Tenths, &Settings::wind_speed, 1014},
    {"draw_bait", StoredForm::Flag, &Settings::draw_bait, 1015},
    {"fast_forward", StoredForm::Count, &Settings::fast_forward, 1016},
    {"fps", StoredForm::Whole, &fps, 1017},
};

namespace {

std::string modeValueName(const char* format, int key) {
    char name[16];
    std::snprintf(name, sizeof name, format, key);
    return name;
}

double scaleOf(StoredForm form) {
    switch (form) {
        case StoredForm::Tenths: return 10;
        case StoredForm::Hundredths: return 100;
        default: return 1;
    }
}

}  // namespace

std::string baitModeValueName(int key) { return modeValueName("bmode%d", key); }
std::string majorModeValueName(int key) { return modeValueName("smode%d", key); }

std::int32_t toStored(double value, StoredForm form) {
    if (form == StoredForm::Flag) return value != 0 ? 1 : 0;
    const double scaled = value * scaleOf(form);
    if (std::isnan(scaled)) return 0;
    // A product within rounding error of a whole number is that number: 0.29 * 100 is
    // 28.999999999999996 and must store 29. Real fractions (22.5) still truncate.
    const double nearest = std::round(scaled);
    const double tolerance = 1e-9 * std::fmax(1.0, std::fabs(scaled));
    const double whole = std::fabs(scaled - nearest) <= tolerance ? nearest : std::trunc(scaled);
    constexpr double lowest = std::numeric_limits<std::int32_t>::min();
    constexpr double highest = std::numeric_limits<std::int32_t>::max();
    if (whole <= lowest) return std::numeric_limits<std::int32_t>::min();
    if (whole >= highest) return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(whole);
}

double fromStored(std::int32_t stored, StoredForm form) {
    if (form == StoredForm::Flag) return stored == 1 ? 1 : 0;
    return stored / scaleOf(form);
}

double settingAsDouble(const SettingValue& value, const Settings& settings) {
    return std::visit(
        [&](auto target) -> double {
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
                settings.*target = toStored(v, StoredForm::Count);
            } else {
                settings.*target = v;
            }
        },
        value.target);
}

void setDefaultWeights(WeightedTable& baitModeWeights, WeightedTable& majorModeWeights) {
    baitModeWeights.clear();
    majorModeWeights.clear();
    for (int key = 0; key < modeKeyCount; ++key) baitModeWeights.append(key, 10);
    baitModeWeights.setWeight(1, 20);
    baitModeWeights.setWeight(5, 15);
    for (int key = 0; key < modeKeyCount; ++key) majorModeWeights.append(key, 10);
    majorModeWeights.setWeight(1, 5);
}
