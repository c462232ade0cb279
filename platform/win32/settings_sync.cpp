// Windows keeps no other copy of the settings: the registry is the only one.
#include "platform/settings_sync.h"

StoreResult useSyncedSettings() {
    return {};
}

StoreResult saveSyncedSettings(const StoredValues&) {
    return {};
}
