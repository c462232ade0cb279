#pragma once

// What the idle mode hears from logind on the system bus: whether a program holds idleness off
// (systemd-inhibit --what=idle), the session's Lock request (loginctl lock-session), and the
// system going to sleep. Without a system bus or logind, nothing is held off and nothing comes.
// The bus's signals arrive in GLib's default main context, which the idle mode drives.

#include <gio/gio.h>

#include <vector>

struct LogindEvents {
    bool lockRequested = false;
    bool preparingForSleep = false;
    bool wokeUp = false;
};

class Logind {
  public:
    Logind();
    ~Logind();
    Logind(const Logind&) = delete;
    Logind& operator=(const Logind&) = delete;

    bool holdIdlenessOff();

    // Holds a "delay" sleep inhibitor, so that the system waits for the screen to be locked
    // before it sleeps; releases it again.
    void takeSleepDelay();
    void releaseSleepDelay();

    // What came since the last call.
    LogindEvents takeEvents();

  private:
    static void onSignal(GDBusConnection*, const char*, const char*, const char*,
                         const char* signal, GVariant* parameters, gpointer self);
    void subscribe();

    GDBusConnection* bus_ = nullptr;
    std::vector<guint> subscriptions_;
    int sleepDelay_ = -1;
    LogindEvents events_;
};
