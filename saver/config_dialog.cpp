#include "saver/config_dialog.h"

#include "platform/dialog.h"
#include "platform/screensaver.h"
#include "platform/settings_sync.h"
#include "saver/resource.h"
#include "saver/settings.h"
#include "world/world.h"

namespace {

// Key 0 (no mode change) has no field and keeps its weight.
constexpr int firstFieldKey = 1;

// Whether OK failed to store the settings since the dialog opened.
bool saveFailed = false;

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

void readWeights(HWND dialog, WeightedTable& table, int (*field)(int)) {
    for (int key = firstFieldKey; key < modeKeyCount; ++key)
        table.setWeight(key, GetDlgItemInt(dialog, field(key), nullptr, FALSE));
}

}  // namespace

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

bool applyDialog(HWND dialog) {
    for (const SettingValue& value : settingValues) {
        if (value.form == StoredForm::Flag) {
            setSetting(value, world.settings,
                       IsDlgButtonChecked(dialog, value.dialogId) == BST_CHECKED ? 1 : 0);
        } else {
            const auto shown =
                static_cast<std::int32_t>(GetDlgItemInt(dialog, value.dialogId, nullptr, TRUE));
            setSetting(value, world.settings, fromStored(shown, value.form));
        }
    }
    readWeights(dialog, world.baitModeWeights, baitModeDialogId);
    readWeights(dialog, world.majorModeWeights, majorModeDialogId);
    StoreResult saved = saveSettings();
    if (saved.ok)
        saved = saveSyncedSettings(storedValues());
    if (!saved.ok)
        showProblem(dialog, saved, MB_ICONERROR);
    return saved.ok;
}

BOOL WINAPI ScreenSaverConfigureDialog(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_INITDIALOG) {
        LoadStringA(hMainInstance, IDS_DESCRIPTION, szAppName, appNameSize);
        saveFailed = false;
        const StoreResult synced = useSyncedSettings();
        const StoreResult loaded = loadSettings();
        fillDialog(dialog);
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
            // A failed save keeps the dialog open, so the user can try again or cancel.
            if (applyDialog(dialog)) {
                EndDialog(dialog, dialogStored);
            } else {
                saveFailed = true;
            }
            return TRUE;
        case IDCANCEL:
            EndDialog(dialog, saveFailed ? dialogCancelledUnsaved : dialogCancelled);
            return TRUE;
        case IDC_RESTORE_DEFAULTS:
            world.setDefaults();
            fps = defaultFps;
            fillDialog(dialog);
            return TRUE;
        default:
            return FALSE;
    }
}
