#pragma once

// The configuration dialog: its procedure is ScreenSaverConfigureDialog (platform/screensaver.h).
// OK refuses a field that holds no number it accepts (see StoredRange in saver/settings.h), or
// a minimum above its maximum: a message box names the field and what it takes, the field gets
// the focus, and nothing is stored.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/win32_types.h"

// The number the dialog's number field `id` holds, in its stored form (tenths, hundredths), when
// it is a whole number the field accepts (saver/field_number.h); none for any other text, and
// for an id that is no number field.
std::optional<std::int32_t> numberShown(HWND dialog, int id);

// Shows the current Settings, fps and mode weights in the dialog's fields.
void fillDialog(HWND dialog);
// The first number field, in the order the user goes through them, that holds no number it
// accepts, or else the first minimum above its maximum: the field, its label (without its
// colon) and what is wrong, in a sentence that names it.
struct FieldRefusal {
    HWND field;
    std::string label;
    std::string text;
};
std::optional<FieldRefusal> firstRefusedField(HWND dialog);
// Reads the fields into the Settings, fps and mode weights; what a refused field holds is read
// as 0, so callers first ask firstRefusedField.
void readFields(HWND dialog);
// Reads the fields into the Settings, fps and mode weights, then stores them, in the registry
// and in the platform's other copy (platform/settings_sync.h); when either fails, says why in a
// message box owned by the dialog and returns false.
bool applyDialog(HWND dialog);

// What the dialog ends with: OK stored the settings, Cancel, or Cancel after a save failed, so
// that what the user asked to store is not stored.
inline constexpr INT_PTR dialogStored = 1;
inline constexpr INT_PTR dialogCancelled = 0;
inline constexpr INT_PTR dialogCancelledUnsaved = 2;
