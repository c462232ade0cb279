/*
 * Holds the process's single overlay, empty until set; each set replaces the whole of it.
 */
#include "platform/linux/registry/registry_overlay.h"

namespace {

RegistryOverlay& overlay() {
    static RegistryOverlay current;
    return current;
}

}  // namespace

void setRegistryOverlay(RegistryOverlay replacement) {
    overlay() = std::move(replacement);
}

const RegistryOverlay& registryOverlay() {
    return overlay();
}
