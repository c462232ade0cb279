#pragma once

// What the idle mode hears from logind on the system bus: whether a program holds idleness off
// (systemd-inhibit --what=idle), the session's Lock request (loginctl lock-session), and the
// system going to sleep. Without a system bus or logind, nothing is held off and nothing comes.
// GLib dispatches the bus's signals in its main context, which the idle mode's own poll loop
// drives through addDescriptors() and dispatch().

#include <gio/gio.h>
#include <poll.h>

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

    // GLib's descriptors, after `fds[first]`, and the longest the loop may wait for them.
    void addDescriptors(std::vector<pollfd>& fds, int& timeoutMs);
    // What came, once the loop's poll has returned with the descriptors from `fds[first]`.
    LogindEvents dispatch(std::vector<pollfd>& fds, std::size_t first);

  private:
    static void onSignal(GDBusConnection*, const char*, const char*, const char*,
                         const char* signal, GVariant* parameters, gpointer self);
    void subscribe();

    GMainContext* context_;
    GDBusConnection* bus_ = nullptr;
    std::vector<guint> subscriptions_;
    int sleepDelay_ = -1;
    int maxPriority_ = 0;
    LogindEvents events_;
};
