/*
 * Starts one X server on first use and shares it, and probes the registry by a save and a load.
 */
#include "support/dialog_display.h"

#include <cstdlib>
#include <filesystem>

#include "saver/settings.h"
#include "world/world.h"

namespace {

// The shared server, named by DISPLAY from its start.
struct NamedServer {
    // Being a member, the server is constructed before the constructor's body asks for its display
    // name.
    XvfbServer server{"1280x1024x24"};
    NamedServer() { setenv("DISPLAY", server.display().c_str(), 1); }
};

}  // namespace

const XvfbServer& sharedXServer() {
    static const NamedServer shared;
    return shared.server;
}

bool registryKeepsValues(const std::string& registryFile) {
    fps = 37;
    saveSettings();
    // Overwritten so that a 37 found afterwards must come from loadSettings.
    fps = defaultFps;
    loadSettings();
    const bool kept = fps == 37;
    std::filesystem::remove(registryFile);
    world.reset();
    fps = defaultFps;
    return kept;
}
