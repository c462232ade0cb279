#pragma once

// Idleness as GNOME's compositor reports it: org.gnome.Mutter.IdleMonitor on the session bus,
// whose idle watch fires once the session has been idle that long, and whose user-active watch
// fires when input comes back. Mutter holds the watches while the session manager has an idle
// inhibitor. Its signals arrive in GLib's default main context, which the idle mode drives.

#include <memory>
#include <string>

#include "platform/linux/idle/idle_source.h"

// Nothing when there is no session bus or no idle monitor on it; `why` then says which.
std::unique_ptr<IdleSource> openGnomeIdleSource(int timeoutSeconds, bool onWayland,
                                                std::string& why);
