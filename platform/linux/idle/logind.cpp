#include "platform/linux/idle/logind.h"

#include <gio/gunixfdlist.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <string_view>

namespace {

constexpr char service[] = "org.freedesktop.login1";
constexpr char managerPath[] = "/org/freedesktop/login1";
constexpr char managerInterface[] = "org.freedesktop.login1.Manager";

// How long a logind that does not answer may hold the idle mode up.
constexpr int answerTimeoutMs = 500;

// Whether the colon-separated list of what is inhibited ("shutdown:sleep:idle") names idle.
bool namesIdle(std::string_view what) {
    while (!what.empty()) {
        const std::size_t colon = what.find(':');
        if (what.substr(0, colon) == "idle")
            return true;
        if (colon == std::string_view::npos)
            break;
        what.remove_prefix(colon + 1);
    }
    return false;
}

// The object path a call answered with ("(o)"); empty without an answer. Frees the answer.
std::string pathOf(GVariant* reply) {
    if (!reply)
        return "";
    const char* path = nullptr;
    g_variant_get(reply, "(&o)", &path);
    std::string taken = path;
    g_variant_unref(reply);
    return taken;
}

// The session's path in a user's Display property ("(v)" holding the session's "(so)"); empty
// without an answer, and for a user with no graphical session, whose Display is "/". Frees the
// answer.
std::string displayPathOf(GVariant* reply) {
    if (!reply)
        return "";
    GVariant* value = nullptr;
    g_variant_get(reply, "(v)", &value);
    std::string path;
    if (g_variant_is_of_type(value, G_VARIANT_TYPE("(so)"))) {
        const char* session = nullptr;
        g_variant_get(value, "(&s&o)", nullptr, &session);
        if (std::string_view(session) != "/")
            path = session;
    }
    g_variant_unref(value);
    g_variant_unref(reply);
    return path;
}

// The path of the session the idle mode runs for: $XDG_SESSION_ID's; else, as for a user service,
// which has no session of its own, the user's graphical session. Empty when logind names none.
std::string sessionPath(GDBusConnection* bus) {
    const auto call = [&](const char* path, const char* interface, const char* method,
                          GVariant* parameters, const char* answer) {
        return g_dbus_connection_call_sync(bus, service, path, interface, method, parameters,
                                           G_VARIANT_TYPE(answer), G_DBUS_CALL_FLAGS_NONE,
                                           answerTimeoutMs, nullptr, nullptr);
    };
    if (const char* id = std::getenv("XDG_SESSION_ID"); id && *id)
        return pathOf(
            call(managerPath, managerInterface, "GetSession", g_variant_new("(s)", id), "(o)"));
    const std::string user = pathOf(call(managerPath, managerInterface, "GetUser",
                                         g_variant_new("(u)", guint32(getuid())), "(o)"));
    if (user.empty())
        return "";
    return displayPathOf(call(user.c_str(), "org.freedesktop.DBus.Properties", "Get",
                              g_variant_new("(ss)", "org.freedesktop.login1.User", "Display"),
                              "(v)"));
}

}  // namespace

Logind::Logind() {
    bus_ = g_bus_get_sync(G_BUS_TYPE_SYSTEM, nullptr, nullptr);
    if (bus_)
        subscribe();
}

Logind::~Logind() {
    releaseSleepDelay();
    for (const guint subscription : subscriptions_)
        g_dbus_connection_signal_unsubscribe(bus_, subscription);
    if (bus_)
        g_object_unref(bus_);
}

// The Lock of the session the idle mode runs for, and the manager's PrepareForSleep.
void Logind::subscribe() {
    if (const std::string session = sessionPath(bus_); !session.empty())
        subscriptions_.push_back(g_dbus_connection_signal_subscribe(
            bus_, service, "org.freedesktop.login1.Session", "Lock", session.c_str(), nullptr,
            G_DBUS_SIGNAL_FLAGS_NONE, onSignal, this, nullptr));
    subscriptions_.push_back(g_dbus_connection_signal_subscribe(
        bus_, service, managerInterface, "PrepareForSleep", managerPath, nullptr,
        G_DBUS_SIGNAL_FLAGS_NONE, onSignal, this, nullptr));
}

void Logind::onSignal(GDBusConnection*, const char*, const char*, const char*, const char* signal,
                      GVariant* parameters, gpointer data) {
    auto& self = *static_cast<Logind*>(data);
    if (std::string_view(signal) == "Lock") {
        self.events_.lockRequested = true;
    } else if (g_variant_is_of_type(parameters, G_VARIANT_TYPE("(b)"))) {
        gboolean sleeping = FALSE;
        g_variant_get(parameters, "(b)", &sleeping);
        (sleeping ? self.events_.preparingForSleep : self.events_.wokeUp) = true;
    }
}

bool Logind::holdIdlenessOff() {
    if (!bus_)
        return false;
    GVariant* reply = g_dbus_connection_call_sync(
        bus_, service, managerPath, "org.freedesktop.DBus.Properties", "Get",
        g_variant_new("(ss)", managerInterface, "BlockInhibited"), G_VARIANT_TYPE("(v)"),
        G_DBUS_CALL_FLAGS_NO_AUTO_START, answerTimeoutMs, nullptr, nullptr);
    if (!reply)
        return false;
    GVariant* value = nullptr;
    g_variant_get(reply, "(v)", &value);
    const bool held = g_variant_is_of_type(value, G_VARIANT_TYPE_STRING) &&
                      namesIdle(g_variant_get_string(value, nullptr));
    g_variant_unref(value);
    g_variant_unref(reply);
    return held;
}

void Logind::takeSleepDelay() {
    if (!bus_ || sleepDelay_ >= 0)
        return;
    GUnixFDList* descriptors = nullptr;
    GVariant* reply = g_dbus_connection_call_with_unix_fd_list_sync(
        bus_, service, managerPath, managerInterface, "Inhibit",
        g_variant_new("(ssss)", "sleep", "Glowmites", "Locks the screen before the system sleeps",
                      "delay"),
        G_VARIANT_TYPE("(h)"), G_DBUS_CALL_FLAGS_NONE, answerTimeoutMs, nullptr, &descriptors,
        nullptr, nullptr);
    if (reply && descriptors) {
        gint32 index = -1;
        g_variant_get(reply, "(h)", &index);
        sleepDelay_ = g_unix_fd_list_get(descriptors, index, nullptr);
    }
    if (descriptors)
        g_object_unref(descriptors);
    if (reply)
        g_variant_unref(reply);
}

void Logind::releaseSleepDelay() {
    if (sleepDelay_ >= 0)
        close(sleepDelay_);
    sleepDelay_ = -1;
}

LogindEvents Logind::takeEvents() {
    const LogindEvents events = events_;
    events_ = {};
    return events;
}
