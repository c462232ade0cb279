#pragma once

// Idleness as the Wayland compositor reports it: ext_idle_notifier_v1 where it is offered,
// otherwise KDE's org_kde_kwin_idle (KWin, sway, cage). Either tells when the seat has been
// idle for the timeout and when it is in use again; the compositor leaves idleness alone while
// a client inhibits it (a video player's idle inhibitor on a visible surface).

#include <memory>
#include <string>

#include "platform/linux/idle/idle_source.h"

// Nothing when the compositor cannot be reached or offers neither protocol (and a seat);
// `why` then says which.
std::unique_ptr<IdleSource> openWaylandIdleSource(int timeoutSeconds, std::string& why);
