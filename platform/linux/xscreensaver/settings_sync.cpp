// On Linux the other copy of the settings is Glowmites' entry in XScreenSaver's list: when
// Glowmites is listed in ~/.xscreensaver, the dialog shows the entry's settings and OK writes
// what it stored into the entry, so that the dialog, XScreenSaver's panel and XScreenSaver's
// runs agree.
#include "platform/linux/xscreensaver/settings_sync.h"

#include "platform/linux/registry/registry_overlay.h"
#include "platform/linux/xscreensaver/xscreensaver_entry.h"
#include "platform/linux/xscreensaver/xscreensaver_file.h"
#include "platform/registry.h"

std::string useEntrySettings() {
    // Clearing first means that each early return below leaves the registry's own settings in
    // effect, and that values from an earlier call do not linger.
    setRegistryOverlay({});
    const std::string path = xscreensaverFilePath();
    // Having no usable home folder counts as not being listed, not as a failure, so there is no
    // reason to return.
    if (path.empty())
        return {};
    const XScreenSaverFile file = readXScreenSaverFile(path);
    if (!file.problem.empty())
        return path + ": " + file.problem;
    const EntrySettings entry = entrySettings(file.contents.bytes);
    if (entry.outcome == EntrySettings::Outcome::Unusable)
        return path + ": " + entry.reason;
    // An entry that is not listed also ends in the empty string, with the overlay still cleared.
    // Callers therefore cannot tell it from a listed one by the result.
    if (entry.outcome == EntrySettings::Outcome::Listed)
        setRegistryOverlay({settingsRegistryKey, entry.values, true});
    return {};
}

std::string useSettingsFor(const Invocation& invocation) {
    if (invocation.mode == RunMode::Root || invocation.mode == RunMode::HostWindow) {
        setRegistryOverlay({settingsRegistryKey, invocation.settings, true});
        return {};
    }
    const std::string why = useEntrySettings();
    // Starts from what useEntrySettings left behind: the entry's values when it is listed,
    // otherwise a cleared overlay. The cleared one has no key path, so the path is set here in
    // either case.
    RegistryOverlay overlay = registryOverlay();
    overlay.keyPath = settingsRegistryKey;
    // The command line's values go after the entry's because they are to win where both set the
    // same value.
    overlay.dwordValues.insert(overlay.dwordValues.end(), invocation.settings.begin(),
                               invocation.settings.end());
    setRegistryOverlay(std::move(overlay));
    return why;
}

// An unreadable list is only a reason for a message: the overlay is already cleared, so the dialog
// can go on with the registry's settings.
StoreResult useSyncedSettings() {
    const std::string why = useEntrySettings();
    if (why.empty())
        return {};
    return {false, "Glowmites could not read XScreenSaver's list in " + why +
                       ".\n\nThe settings stored in " + registryKeyLocation(settingsRegistryKey) +
                       " are shown; XScreenSaver may run Glowmites with others."};
}

StoreResult saveSyncedSettings(const StoredValues& stored) {
    const std::string path = xscreensaverFilePath();
    if (path.empty())
        return {};
    // The file is read again at this point, so the edit is based on its present text and not on
    // what it held when the dialog opened.
    const XScreenSaverFile file = readXScreenSaverFile(path);
    // Holds the first failure of three steps: reading, editing and replacing. Each step runs only
    // while it is empty. An entry that is not listed or would not change leaves it empty as well,
    // so nothing is written and the save counts as done.
    std::string why = file.problem;
    if (why.empty()) {
        const EntryEdit edit =
            withEntrySettings(file.contents.bytes, settingsDialogTemplate(), stored);
        if (edit.outcome == EntryEdit::Outcome::Unusable)
            why = edit.reason;
        else if (edit.outcome == EntryEdit::Outcome::Changed)
            why = replaceXScreenSaverFile(path, edit.text);
    }
    if (why.empty())
        return {};
    return {false, "The settings were saved to " + registryKeyLocation(settingsRegistryKey) +
                       ", but not to Glowmites' entry in XScreenSaver's list, " + path + ": " +
                       why +
                       ".\n\nXScreenSaver runs Glowmites with that entry's settings, which its "
                       "settings panel shows. Fix the file and press OK again, or Cancel."};
}
