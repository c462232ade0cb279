#include "saver/settings.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "saver/resource.h"
#include "util/utils.h"

double fps = defaultFps;

const SettingValue settingValues[settingValueCount] = {
    {"minbaits", StoredForm::Count, &Settings::minbaits, IDC_MINBAITS},
    {"maxbaits", StoredForm::Count, &Settings::maxbaits, IDC_MAXBAITS},
    {"minmites", StoredForm::Count, &Settings::minmites, IDC_MINMITES},
    {"maxmites", StoredForm::Count, &Settings::maxmites, IDC_MAXMITES},
    {"fsize", StoredForm::Tenths, &Settings::fsize, IDC_FSIZE},
    {"bspeed", StoredForm::Whole, &Settings::bspeed, IDC_BSPEED},
    {"baccel", StoredForm::Whole, &Settings::baccel, IDC_BACCEL},
    {"fspeed", StoredForm::Whole, &Settings::fspeed, IDC_FSPEED},
    {"faccel", StoredForm::Whole, &Settings::faccel, IDC_FACCEL},
    {"hue_rate", StoredForm::Whole, &Settings::hue_rate, IDC_HUE_RATE},
    {"tail_length", StoredForm::Tenths, &Settings::tail_length, IDC_TAIL_LENGTH},
    {"tail_width", StoredForm::Tenths, &Settings::tail_width, IDC_TAIL_WIDTH},
    {"tail_opaq", StoredForm::Hundredths, &Settings::tail_opaq, IDC_TAIL_OPAQ},
    {"glow_factor", StoredForm::Tenths, &Settings::glow_factor, IDC_GLOW_FACTOR},
    {"wind_speed", StoredForm::Tenths, &Settings::wind_speed, IDC_WIND_SPEED},
    {"draw_bait", StoredForm::Flag, &Settings::draw_bait, IDC_DRAW_BAIT},
    {"fast_forward", StoredForm::Count, &Settings::fast_forward, IDC_FAST_FORWARD},
    {"fps", StoredForm::Whole, &fps, IDC_FPS},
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

int baitModeDialogId(int key) {
    return key >= 1 && key < modeKeyCount ? IDC_WEIGHT_NORMAL + key - 1 : 0;
}
int majorModeDialogId(int key) {
    return key >= 1 && key < modeKeyCount ? IDC_WEIGHT_ALL_SWARM + key - 1 : 0;
}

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
