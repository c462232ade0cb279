/*
 * Turns D-Bus signals into the IdleEvents that the poll loop collects. Opening the source checks
 * for a bus, connects, subscribes and adds an idle watch. From then on the static handlers, run
 * while GLib's default context is dispatched, only set flags in pending_, and dispatch() hands
 * these over and passes them to spell_. The loop must therefore dispatch GLib before it calls
 * dispatch() here, or events wait for another round.
 */
#include "platform/linux/idle/gnome_idle_source.h"

#include <gio/gio.h>

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/linux/idle/idle_spell.h"

namespace {

constexpr char service[] = "org.gnome.Mutter.IdleMonitor";
constexpr char monitorPath[] = "/org/gnome/Mutter/IdleMonitor/Core";
constexpr char monitorInterface[] = "org.gnome.Mutter.IdleMonitor";
constexpr int answerTimeoutMs = 2000;

// Whether GLib would find a session bus without starting one of its own (which it does on X11
// when neither is there).
bool sessionBusAround() {
    // An empty variable counts as unset; the fallback is the socket file, such as
    // /run/user/1000/bus.
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address && *address)
        return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    return runtime && *runtime &&
           g_file_test((std::string(runtime) + "/bus").c_str(), G_FILE_TEST_EXISTS);
}

class GnomeIdleSource final : public IdleSource {
  public:
    // Takes over the caller's reference to `bus`, which the destructor drops.
    GnomeIdleSource(GDBusConnection* bus, bool onWayland) : bus_(bus), onWayland_(onWayland) {}
    ~GnomeIdleSource() override;

    // Asks for the idle watch; false when the monitor does not answer.
    bool watch(std::uint32_t timeoutMs);

    // The signals come through GLib's descriptors, so there is none to offer here; poll() skips a
    // negative one.
    int fd() const override { return -1; }
    int millisecondsToNextCheck() const override { return spell_.millisecondsToAskAgain(); }
    IdleEvents dispatch(bool readable) override;
    void saverRefused(std::chrono::milliseconds wait) override { spell_.refused(wait); }
    std::string name() const override { return service; }
    bool onWayland() const override { return onWayland_; }

  private:
    static void onWatchFired(GDBusConnection*, const char*, const char*, const char*, const char*,
                             GVariant* parameters, gpointer self);
    static void onClosed(GDBusConnection*, gboolean, GError*, gpointer self);
    // A watch's id, from a call that adds one; 0 when it failed.
    std::uint32_t addWatch(const char* method, GVariant* parameters);

    GDBusConnection* bus_;
    bool onWayland_;
    guint subscription_ = 0;
    std::uint32_t idleWatch_ = 0, activeWatch_ = 0;
    // Gathered by the signal handlers until the next dispatch() empties it.
    IdleEvents pending_;
    IdleSpell spell_;
};

// The bus connection is shared and can outlive this object, while its handlers hold a bare pointer
// to it, so both are removed before the reference goes. This also cleans up after a watch() that
// failed.
GnomeIdleSource::~GnomeIdleSource() {
    if (subscription_)
        g_dbus_connection_signal_unsubscribe(bus_, subscription_);
    g_signal_handlers_disconnect_by_data(bus_, this);
    g_object_unref(bus_);
}

std::uint32_t GnomeIdleSource::addWatch(const char* method, GVariant* parameters) {
    // Blocks for at most answerTimeoutMs. A reply of another type than (u) counts as a failure,
    // and the flag keeps the call from launching the service.
    GVariant* reply = g_dbus_connection_call_sync(
        bus_, service, monitorPath, monitorInterface, method, parameters, G_VARIANT_TYPE("(u)"),
        G_DBUS_CALL_FLAGS_NO_AUTO_START, answerTimeoutMs, nullptr, nullptr);
    if (!reply)
        return 0;
    std::uint32_t id = 0;
    g_variant_get(reply, "(u)", &id);
    g_variant_unref(reply);
    return id;
}

bool GnomeIdleSource::watch(std::uint32_t timeoutMs) {
    // GLib would otherwise end the process when the session bus closes; here onClosed() reports it
    // as sessionGone, so that the loop can leave in order.
    g_dbus_connection_set_exit_on_close(bus_, FALSE);
    g_signal_connect(bus_, "closed", G_CALLBACK(onClosed), this);
    // Subscribed before the watch is added, so that its first signal cannot be missed.
    subscription_ = g_dbus_connection_signal_subscribe(
        bus_, service, monitorInterface, "WatchFired", monitorPath, nullptr,
        G_DBUS_SIGNAL_FLAGS_NONE, onWatchFired, this, nullptr);
    // The "t" format reads a 64-bit variable argument, hence the cast.
    idleWatch_ = addWatch("AddIdleWatch", g_variant_new("(t)", static_cast<guint64>(timeoutMs)));
    return idleWatch_ != 0;
}

void GnomeIdleSource::onWatchFired(GDBusConnection*, const char*, const char*, const char*,
                                   const char*, GVariant* parameters, gpointer data) {
    auto& self = *static_cast<GnomeIdleSource*>(data);
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(u)")))
        return;
    std::uint32_t id = 0;
    g_variant_get(parameters, "(u)", &id);
    // The call below is synchronous, so activeWatch_ is set before another signal is handled. It
    // is 0 while no such watch is pending, which is why an id of 0 is ruled out; ids matching
    // neither watch are ignored.
    if (id == self.idleWatch_) {
        self.pending_.becameIdle = true;
        // A user-active watch fires once, when input comes back.
        self.activeWatch_ = self.addWatch("AddUserActiveWatch", nullptr);
    } else if (id != 0 && id == self.activeWatch_) {
        self.pending_.resumed = true;
        self.activeWatch_ = 0;
    }
}

void GnomeIdleSource::onClosed(GDBusConnection*, gboolean, GError*, gpointer data) {
    static_cast<GnomeIdleSource*>(data)->pending_.sessionGone = true;
}

IdleEvents GnomeIdleSource::dispatch(bool) {
    // Copied and cleared so that each event is reported once.
    IdleEvents events = pending_;
    pending_ = {};
    if (events.becameIdle)
        spell_.idled();
    if (events.resumed)
        spell_.resumed();
    // An idle spell can also ask again without a new signal, as after saverRefused();
    // millisecondsToNextCheck() wakes the loop for that.
    events.becameIdle = events.becameIdle || spell_.asksAgain();
    return events;
}

}  // namespace

std::unique_ptr<IdleSource> openGnomeIdleSource(int timeoutSeconds, bool onWayland,
                                                std::string& why) {
    // Set ahead of the checks so that each failing return leaves a reason; cleared only on
    // success.
    why = "GNOME's org.gnome.Mutter.IdleMonitor is not on the session bus";
    if (!sessionBusAround())
        return nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!bus)
        return nullptr;
    auto source = std::make_unique<GnomeIdleSource>(bus, onWayland);
    // 300 seconds become 300000 ms. On failure the source's destructor releases the bus.
    if (!source->watch(static_cast<std::uint32_t>(timeoutSeconds) * 1000u))
        return nullptr;
    why.clear();
    return source;
}
