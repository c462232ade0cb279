/*
 * Builds the list of options that can override a stored setting for one run, and looks them up by
 * name. The list joins the settings table with the two sets of mode weights; its defaults are
 * computed from a default-constructed Settings, defaultFps and setDefaultWeights, so no default is
 * written out a second time here. Lookups and outside callers share one static vector, kept in the
 * order in which it was built.
 */
#include "platform/linux/command_line/setting_options.h"

#include <variant>

#include "util/utils.h"

namespace {

// "tail_opaq" -> "tail-opaq". The frame rate is the one exception: XScreenSaver gives "-fps",
// without a value, to every OpenGL saver to ask for a frame-rate display.
std::string optionNameOf(const std::string& valueName) {
    if (valueName == "fps")
        return "frame-rate";
    std::string name = valueName;
    for (char& c : name)
        if (c == '_')
            c = '-';
    return name;
}

void addWeights(std::vector<SettingOption>& options, const WeightedTable& defaults,
                std::string (*valueName)(int), int (*dialogId)(int)) {
    // Walks the keys, not the entries, so a mode missing from the defaults still gets its option,
    // with weight 0.
    for (int key = 0; key < modeKeyCount; ++key) {
        double weight = 0;
        for (const WeightedEntry& entry : defaults.entries())
            if (entry.key == key)
                weight = entry.weight;
        const std::string name = valueName(key);
        options.push_back({name, name, StoredForm::Whole, dialogId(key),
                           toStored(weight, StoredForm::Whole), modeWeightRange});
    }
}

std::vector<SettingOption> makeOptions() {
    std::vector<SettingOption> options;
    const Settings defaults;
    for (const SettingValue& value : settingValues) {
        // The frame rate is the one value outside Settings: its default is defaultFps.
        const double initial = std::holds_alternative<double*>(value.target)
                                   ? defaultFps
                                   : settingAsDouble(value, defaults);
        options.push_back({optionNameOf(value.name), value.name, value.form, value.dialogId,
                           toStored(initial, value.form), value.accepted});
    }
    WeightedTable baitWeights, majorWeights;
    setDefaultWeights(baitWeights, majorWeights);
    addWeights(options, baitWeights, baitModeValueName, baitModeDialogId);
    addWeights(options, majorWeights, majorModeValueName, majorModeDialogId);
    return options;
}

}  // namespace

const std::vector<SettingOption>& settingOptions() {
    // Built on the first call and constant from then on, so the pointers findSettingOption returns
    // stay valid until the program exits.
    static const std::vector<SettingOption> options = makeOptions();
    return options;
}

const SettingOption* findSettingOption(const std::string& name) {
    for (const SettingOption& option : settingOptions())
        if (option.name == name)
            return &option;
    return nullptr;
}
