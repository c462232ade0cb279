#include "saver/stored_now.h"

#include "platform/settings_sync.h"

std::optional<StoredValues> settingsStoredNow() {
    const StoredValues inMemory = storedValues();
    // A copy that cannot be read gives way to the registry, as it did when the dialog opened.
    useSyncedSettings();
    const StoreResult loaded = loadSettings();
    std::optional<StoredValues> now;
    if (loaded.ok)
        now = storedValues();
    setStoredValues(inMemory);
    return now;
}
