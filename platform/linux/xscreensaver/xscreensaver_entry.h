#pragma once

// Glowmites' entry in XScreenSaver's list as settings: the options XScreenSaver runs it with,
// which its settings panel shows and writes, read and rewritten in the text of ~/.xscreensaver.

#include <string>
#include <string_view>

#include "platform/linux/dialog/dialog_template.h"
#include "saver/settings.h"

struct EntrySettings {
    enum class Outcome { NotListed, Listed, Unusable };
    Outcome outcome = Outcome::NotListed;
    StoredValues values;  // Listed: what the entry's options set; the rest are the defaults
    std::string reason;   // Unusable: why, one line
};

// The settings of the first entry that runs glowmites in the programs list of `userFile`.
EntrySettings entrySettings(std::string_view userFile);

struct EntryEdit {
    enum class Outcome { NotListed, Unchanged, Changed, Unusable };
    Outcome outcome = Outcome::NotListed;
    std::string text;    // Changed: the whole new file
    std::string reason;  // Unusable: why, one line
};

// `userFile` with Glowmites' entry running `stored`: the entry's setting options give way to the
// ones the panel writes for `stored` (panelOptions), after its other arguments; every other byte
// of the file stays as it was.
EntryEdit withEntrySettings(std::string_view userFile, const DialogTemplate& dialog,
                            const StoredValues& stored);

// The settings dialog's template, whose layout gives the panel its order.
const DialogTemplate& settingsDialogTemplate();
