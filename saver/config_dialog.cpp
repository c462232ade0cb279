#include "saver/config_dialog.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/dialog.h"
#include "platform/screensaver.h"
#include "platform/settings_sync.h"
#include "platform/tooltips.h"
#include "saver/field_number.h"
#include "saver/resource.h"
#include "saver/settings.h"
#include "saver/stored_now.h"
#include "world/world.h"

namespace {

// Key 0 (no mode change) has no field and keeps its weight.
constexpr int firstFieldKey = 1;
constexpr int keyWithoutField = 0;

// Whether OK failed to store the settings since the dialog opened.
bool saveFailed = false;

// The stored values the fields were filled from: at open, or since the user chose to see what
// another program stored meanwhile.
StoredValues filledFrom;

void showProblem(HWND dialog, const StoreResult& result, UINT icon) {
    MessageBoxA(dialog, result.message.c_str(), szAppName, MB_OK | icon);
}

void showWeights(HWND dialog, const WeightedTable& table, int (*field)(int)) {
    for (const WeightedEntry& entry : table.entries()) {
        if (entry.key < firstFieldKey || entry.key >= modeKeyCount)
            continue;
        SetDlgItemInt(dialog, field(entry.key),
                      static_cast<UINT>(toStored(entry.weight, StoredForm::Whole)), FALSE);
    }
}

// A number field as the dialog shows it: its window, the label before it (without its colon)
// and what it accepts.
struct NumberField {
    HWND window;
    int id;
    std::string label;
    StoredRange accepted;
};

// What field `id` accepts, when it is a number field.
std::optional<NumberField> numberField(int id) {
    for (const SettingValue& value : settingValues)
        if (value.dialogId == id && value.form != StoredForm::Flag)
            return NumberField{nullptr, id, {}, value.accepted};
    for (int key = firstFieldKey; key < modeKeyCount; ++key)
        if (id == baitModeDialogId(key) || id == majorModeDialogId(key))
            return NumberField{nullptr, id, {}, modeWeightRange};
    return std::nullopt;
}

// A field that holds no number it accepts reads as 0, as an unreadable field always has.
void readWeights(HWND dialog, WeightedTable& table, int (*field)(int)) {
    for (int key = firstFieldKey; key < modeKeyCount; ++key)
        table.setWeight(key, numberShown(dialog, field(key)).value_or(0));
}

std::string windowText(HWND window) {
    char text[256] = "";
    GetWindowTextA(window, text, sizeof text);
    return text;
}

// The number fields in template order, which is the order the user goes through them.
std::vector<NumberField> numberFields(HWND dialog) {
    std::vector<NumberField> fields;
    HWND previous = nullptr;
    for (HWND control = GetWindow(dialog, GW_CHILD); control;
         previous = control, control = GetWindow(control, GW_HWNDNEXT)) {
        std::optional<NumberField> field = numberField(GetDlgCtrlID(control));
        if (!field)
            continue;
        field->window = control;
        field->label = previous ? windowText(previous) : std::string();
        if (field->label.ends_with(':'))
            field->label.pop_back();
        fields.push_back(*field);
    }
    return fields;
}

// Says what is wrong and gives the field the focus, its text selected, for the user to mend.
void refuse(HWND dialog, const FieldRefusal& refusal) {
    MessageBoxA(dialog, refusal.text.c_str(), szAppName, MB_OK | MB_ICONWARNING);
    SendMessageA(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(refusal.field), TRUE);
}

const NumberField* fieldOf(const std::vector<NumberField>& fields, const char* settingName) {
    const SettingValue* value = findSettingValue(settingName);
    for (const NumberField& field : fields)
        if (value && field.id == value->dialogId)
            return &field;
    return nullptr;
}

// Whether every number field holds a value it accepts, and every minimum is at most its
// maximum; the first field that does not is refused.
bool fieldsAccepted(HWND dialog) {
    const std::optional<FieldRefusal> refusal = firstRefusedField(dialog);
    if (refusal)
        refuse(dialog, *refusal);
    return !refusal;
}

}  // namespace

std::optional<FieldRefusal> firstRefusedField(HWND dialog) {
    const std::vector<NumberField> fields = numberFields(dialog);
    for (const NumberField& field : fields) {
        if (numberShown(dialog, field.id))
            continue;
        return FieldRefusal{field.window, field.label,
                            field.label + " must be a whole number from " +
                                std::to_string(field.accepted.lowest) + " to " +
                                std::to_string(field.accepted.highest) + "."};
    }
    for (const SettingBounds& bounds : settingBounds) {
        const NumberField* minimum = fieldOf(fields, bounds.minimum);
        const NumberField* maximum = fieldOf(fields, bounds.maximum);
        if (!minimum || !maximum)
            continue;
        const std::int32_t low = *numberShown(dialog, minimum->id);
        const std::int32_t high = *numberShown(dialog, maximum->id);
        if (low <= high)
            continue;
        return FieldRefusal{minimum->window, minimum->label,
                            minimum->label + " (" + std::to_string(low) +
                                ") must not be more than " + maximum->label + " (" +
                                std::to_string(high) + ")."};
    }
    return std::nullopt;
}

std::optional<std::int32_t> numberShown(HWND dialog, int id) {
    const std::optional<NumberField> field = numberField(id);
    if (!field)
        return std::nullopt;
    char text[64] = "";
    // One more character than any accepted number has: a longer text is refused whole.
    const int length = GetDlgItemTextA(dialog, id, text, sizeof text);
    if (length >= static_cast<int>(sizeof text) - 1)
        return std::nullopt;
    return acceptedNumber(text, field->accepted);
}

void fillDialog(HWND dialog) {
    for (const SettingValue& value : settingValues) {
        const double current = settingAsDouble(value, world.settings);
        if (value.form == StoredForm::Flag) {
            CheckDlgButton(dialog, value.dialogId, current != 0 ? BST_CHECKED : BST_UNCHECKED);
        } else {
            SetDlgItemInt(dialog, value.dialogId, static_cast<UINT>(toStored(current, value.form)),
                          TRUE);
        }
    }
    showWeights(dialog, world.baitModeWeights, baitModeDialogId);
    showWeights(dialog, world.majorModeWeights, majorModeDialogId);
}

void readFields(HWND dialog) {
    for (const SettingValue& value : settingValues) {
        if (value.form == StoredForm::Flag) {
            setSetting(value, world.settings,
                       IsDlgButtonChecked(dialog, value.dialogId) == BST_CHECKED ? 1 : 0);
        } else {
            setSetting(value, world.settings,
                       fromStored(numberShown(dialog, value.dialogId).value_or(0), value.form));
        }
    }
    readWeights(dialog, world.baitModeWeights, baitModeDialogId);
    readWeights(dialog, world.majorModeWeights, majorModeDialogId);
}

bool applyDialog(HWND dialog) {
    readFields(dialog);
    StoreResult saved = saveSettings();
    if (saved.ok)
        saved = saveSyncedSettings(storedValues());
    if (!saved.ok)
        showProblem(dialog, saved, MB_ICONERROR);
    return saved.ok;
}

namespace {

// What the user reads for a stored value: its field's label, the check box's text, or for a
// weight with no field its registry name.
std::string valueLabel(HWND dialog, const std::string& name) {
    const SettingValue* value = findSettingValue(name.c_str());
    if (value && value->form == StoredForm::Flag) {
        char text[64] = "";
        GetDlgItemTextA(dialog, value->dialogId, text, sizeof text);
        return text;
    }
    int id = value ? value->dialogId : 0;
    for (int key = firstFieldKey; key < modeKeyCount; ++key) {
        if (name == baitModeValueName(key))
            id = baitModeDialogId(key);
        else if (name == majorModeValueName(key))
            id = majorModeDialogId(key);
    }
    for (const NumberField& field : numberFields(dialog))
        if (field.id == id)
            return field.label;
    return name;
}

std::string shownValue(const std::string& name, std::int32_t stored) {
    const SettingValue* value = findSettingValue(name.c_str());
    if (value && value->form == StoredForm::Flag)
        return stored ? "checked" : "unchecked";
    return std::to_string(stored);
}

// Asks what to do when the stored settings changed since the fields were filled, naming each
// value that changed. Returns whether OK goes on to store what the fields show; else the dialog
// stays open, showing the new values if the user asked for them.
bool storeOverChanges(HWND dialog) {
    const std::optional<StoredValues> now = settingsStoredNow();
    if (!now || *now == filledFrom)
        return true;
    std::string text = "The stored settings changed while this dialog was open:\n";
    for (std::size_t i = 0; i < now->size() && i < filledFrom.size(); ++i) {
        const auto& [name, stored] = (*now)[i];
        if (stored != filledFrom[i].second)
            text += "\n" + valueLabel(dialog, name) + ": now " + shownValue(name, stored) +
                    ", was " + shownValue(name, filledFrom[i].second);
    }
    text +=
        "\n\nYes stores the values this dialog shows in their place. No shows the new values "
        "here instead. Cancel goes back to the dialog as it is.";
    switch (MessageBoxA(dialog, text.c_str(), szAppName,
                        MB_YESNOCANCEL | MB_ICONWARNING | MB_DEFBUTTON2)) {
        case IDYES:
            // The weights with no field keep what was stored meanwhile.
            setStoredValues(*now);
            return true;
        case IDNO:
            setStoredValues(*now);
            filledFrom = *now;
            fillDialog(dialog);
            return false;
        default:
            return false;
    }
}

// Every number field says in its tooltip what it takes, from the settings table.
void addFieldTooltips(HWND dialog) {
    const Settings defaults;
    for (const SettingValue& value : settingValues) {
        if (value.form == StoredForm::Flag)
            continue;
        const std::int32_t example = toStored(settingAsDouble(value, defaults), value.form);
        setControlTooltip(dialog, value.dialogId, fieldHint(value.accepted, value.form, example));
    }
    for (int key = firstFieldKey; key < modeKeyCount; ++key) {
        setControlTooltip(dialog, baitModeDialogId(key), weightHint());
        setControlTooltip(dialog, majorModeDialogId(key), weightHint());
    }
}

// The defaults in memory and in the fields, fps 20 among them. The weight of key 0 of each
// table, which has no field and is set only in XScreenSaver's panel or the registry, stays.
void restoreDefaults(HWND dialog) {
    const double noBaitMode = world.baitModeWeights.entries().at(keyWithoutField).weight;
    const double noMajorMode = world.majorModeWeights.entries().at(keyWithoutField).weight;
    world.setDefaults();
    world.baitModeWeights.setWeight(keyWithoutField, noBaitMode);
    world.majorModeWeights.setWeight(keyWithoutField, noMajorMode);
    fps = defaultFps;
    fillDialog(dialog);
}

}  // namespace

BOOL WINAPI ScreenSaverConfigureDialog(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_INITDIALOG) {
        LoadStringA(hMainInstance, IDS_DESCRIPTION, szAppName, appNameSize);
        saveFailed = false;
        const StoreResult synced = useSyncedSettings();
        const StoreResult loaded = loadSettings();
        filledFrom = storedValues();
        fillDialog(dialog);
        addFieldTooltips(dialog);
        // A problem is told over the dialog, which is shown first for it.
        if (!loaded.ok || !synced.ok)
            ShowWindow(dialog, SW_SHOWNORMAL);
        if (!loaded.ok)
            showProblem(dialog, loaded, MB_ICONWARNING);
        if (!synced.ok)
            showProblem(dialog, synced, MB_ICONWARNING);
        return TRUE;  // the dialog manager focuses the first tab stop
    }
    if (message != WM_COMMAND)
        return FALSE;
    // The whole wParam: only clicks (notification code 0), Enter and Escape count.
    switch (wParam) {
        case IDOK:
            // A refused field, a change stored meanwhile that the user does not replace, or a
            // failed save keeps the dialog open, so the user can mend the field, try again or
            // cancel.
            if (!fieldsAccepted(dialog) || !storeOverChanges(dialog))
                return TRUE;
            if (applyDialog(dialog)) {
                EndDialog(dialog, dialogStored);
            } else {
                saveFailed = true;
                // What the failed save did store is the dialog's own, not another program's.
                filledFrom = settingsStoredNow().value_or(filledFrom);
            }
            return TRUE;
        case IDCANCEL:
            EndDialog(dialog, saveFailed ? dialogCancelledUnsaved : dialogCancelled);
            return TRUE;
        case IDC_RESTORE_DEFAULTS:
            restoreDefaults(dialog);
            return TRUE;
        default:
            return FALSE;
    }
}
