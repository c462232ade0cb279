#pragma once

// Whether logind holds idleness off: a program has taken an "idle" inhibitor
// (systemd-inhibit --what=idle). Asked on the system bus each time the session turns idle;
// without a system bus or logind, nothing is held off.

#include <gio/gio.h>

class LogindInhibitors {
  public:
    LogindInhibitors() = default;
    ~LogindInhibitors();
    LogindInhibitors(const LogindInhibitors&) = delete;
    LogindInhibitors& operator=(const LogindInhibitors&) = delete;

    bool holdIdlenessOff();

  private:
    GDBusConnection* bus_ = nullptr;
    bool triedBus_ = false;
};
