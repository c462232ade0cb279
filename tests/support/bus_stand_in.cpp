// glowmites-test-bus-service: stand-ins, on private buses, for the services the idle mode asks.
//
//   glowmites-test-bus-service logind [BLOCKED]
//     logind, on the bus that stands for the system bus ($DBUS_SYSTEM_BUS_ADDRESS): the
//     Manager's BlockInhibited property (first BLOCKED: "idle", say, or nothing inhibited),
//     GetSession (every id is the session /org/freedesktop/login1/session/test), GetUser (for its
//     own user only, whose Display property is that session) and Inhibit, whose descriptor it
//     watches. Lines on standard input drive it:
//       blocked WHAT   BlockInhibited becomes WHAT
//       lock           the session's Lock signal
//       sleep, wake    the Manager's PrepareForSleep(true), PrepareForSleep(false)
//     It prints "inhibitor taken" when a client takes an inhibitor, and "inhibitor released"
//     when the client lets it go.
//   glowmites-test-bus-service mutter
//     GNOME's idle monitor, on the session bus: AddIdleWatch (printing "idle watch MS"),
//     AddUserActiveWatch (printing "active watch") and RemoveWatch. The lines "idle" and
//     "active" fire the idle watch and the user-active watch.
//
// Either prints "ready" once it owns its name, and "done" after each line it has acted on.

#include <gio/gio.h>
#include <gio/gunixfdlist.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr char managerPath[] = "/org/freedesktop/login1";
constexpr char sessionPath[] = "/org/freedesktop/login1/session/test";
constexpr char userPath[] = "/org/freedesktop/login1/user/self";

GDBusConnection* bus = nullptr;
std::string blockInhibited;

constexpr char mutterPath[] = "/org/gnome/Mutter/IdleMonitor/Core";
constexpr char mutterInterface[] = "org.gnome.Mutter.IdleMonitor";
constexpr std::uint32_t idleWatch = 1, activeWatch = 2;
bool activeWatchAdded = false;

const char mutterIntrospection[] =
    "<node><interface name='org.gnome.Mutter.IdleMonitor'>"
    "<method name='AddIdleWatch'><arg type='t' direction='in'/><arg type='u' direction='out'/>"
    "</method>"
    "<method name='AddUserActiveWatch'><arg type='u' direction='out'/></method>"
    "<method name='RemoveWatch'><arg type='u' direction='in'/></method>"
    "<signal name='WatchFired'><arg type='u'/></signal>"
    "</interface></node>";

const char logindIntrospection[] =
    "<node><interface name='org.freedesktop.login1.Manager'>"
    "<property name='BlockInhibited' type='s' access='read'/>"
    "<method name='GetSession'><arg type='s' direction='in'/><arg type='o' direction='out'/>"
    "</method>"
    "<method name='GetUser'><arg type='u' direction='in'/><arg type='o' direction='out'/>"
    "</method>"
    "<method name='Inhibit'><arg type='s' direction='in'/><arg type='s' direction='in'/>"
    "<arg type='s' direction='in'/><arg type='s' direction='in'/><arg type='h' direction='out'/>"
    "</method>"
    "</interface>"
    "<interface name='org.freedesktop.login1.User'>"
    "<property name='Display' type='(so)' access='read'/>"
    "</interface></node>";

void say(const char* line) {
    std::puts(line);
    std::fflush(stdout);
}

GVariant* getProperty(GDBusConnection*, const char*, const char*, const char*, const char* name,
                      GError**, gpointer) {
    const std::string property = name;
    if (property == "BlockInhibited")
        return g_variant_new_string(blockInhibited.c_str());
    if (property == "Display")
        return g_variant_new("(so)", "test", sessionPath);
    return nullptr;
}

gboolean inhibitorReleased(GIOChannel*, GIOCondition, gpointer) {
    say("inhibitor released");
    return FALSE;
}

void callMutter(GDBusConnection*, const char*, const char*, const char*, const char* method,
                GVariant* parameters, GDBusMethodInvocation* invocation, gpointer) {
    const std::string name = method;
    if (name == "AddIdleWatch") {
        guint64 interval = 0;
        g_variant_get(parameters, "(t)", &interval);
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", idleWatch));
        say(("idle watch " + std::to_string(interval)).c_str());
    } else if (name == "AddUserActiveWatch") {
        activeWatchAdded = true;
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", activeWatch));
        say("active watch");
    } else {
        g_dbus_method_invocation_return_value(invocation, nullptr);
    }
}

void fireWatch(std::uint32_t id) {
    g_dbus_connection_emit_signal(bus, nullptr, mutterPath, mutterInterface, "WatchFired",
                                  g_variant_new("(u)", id), nullptr);
}

void callLogind(GDBusConnection*, const char*, const char*, const char*, const char* method,
                GVariant* parameters, GDBusMethodInvocation* invocation, gpointer) {
    const std::string name = method;
    if (name == "GetSession") {
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(o)", sessionPath));
        return;
    }
    if (name == "GetUser") {
        guint32 uid = 0;
        g_variant_get(parameters, "(u)", &uid);
        if (uid == getuid())
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(o)", userPath));
        else
            g_dbus_method_invocation_return_dbus_error(
                invocation, "org.freedesktop.login1.NoSuchUser", "no such user");
        return;
    }
    // The client holds the writing end; its closing is the inhibitor let go.
    int ends[2];
    if (pipe(ends) != 0) {
        g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.Failed",
                                                   "no pipe");
        return;
    }
    GUnixFDList* descriptors = g_unix_fd_list_new_from_array(&ends[1], 1);
    g_io_add_watch(g_io_channel_unix_new(ends[0]), G_IO_HUP, inhibitorReleased, nullptr);
    g_dbus_method_invocation_return_value_with_unix_fd_list(invocation, g_variant_new("(h)", 0),
                                                            descriptors);
    g_object_unref(descriptors);
    say("inhibitor taken");
}

gboolean readLine(GIOChannel* input, GIOCondition, gpointer) {
    gchar* text = nullptr;
    if (g_io_channel_read_line(input, &text, nullptr, nullptr, nullptr) != G_IO_STATUS_NORMAL)
        std::exit(0);  // the test has gone
    const std::string line = g_strchomp(text);
    g_free(text);
    if (line.starts_with("blocked "))
        blockInhibited = line.substr(8);
    else if (line == "lock")
        g_dbus_connection_emit_signal(bus, nullptr, sessionPath, "org.freedesktop.login1.Session",
                                      "Lock", nullptr, nullptr);
    else if (line == "idle")
        fireWatch(idleWatch);
    else if (line == "active" && activeWatchAdded)
        fireWatch(activeWatch), activeWatchAdded = false;
    else if (line == "sleep" || line == "wake")
        g_dbus_connection_emit_signal(bus, nullptr, managerPath, "org.freedesktop.login1.Manager",
                                      "PrepareForSleep", g_variant_new("(b)", line == "sleep"),
                                      nullptr);
    g_dbus_connection_flush_sync(bus, nullptr, nullptr);
    say("done");
    return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string service = argc > 1 ? argv[1] : "";
    if (service != "logind" && service != "mutter") {
        std::fputs("usage: glowmites-test-bus-service logind [BLOCKED] | mutter\n", stderr);
        return 2;
    }
    const bool logind = service == "logind";
    blockInhibited = logind && argc > 2 ? argv[2] : "";
    GError* error = nullptr;
    bus = g_bus_get_sync(logind ? G_BUS_TYPE_SYSTEM : G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus) {
        std::fprintf(stderr, "glowmites-test-bus-service: %s\n", error->message);
        return 1;
    }
    GDBusNodeInfo* node =
        g_dbus_node_info_new_for_xml(logind ? logindIntrospection : mutterIntrospection, nullptr);
    static const GDBusInterfaceVTable logindTable = {callLogind, getProperty, nullptr, {}};
    static const GDBusInterfaceVTable mutterTable = {callMutter, nullptr, nullptr, {}};
    g_dbus_connection_register_object(bus, logind ? managerPath : mutterPath, node->interfaces[0],
                                      logind ? &logindTable : &mutterTable, nullptr, nullptr,
                                      nullptr);
    if (logind)
        g_dbus_connection_register_object(bus, userPath, node->interfaces[1], &logindTable, nullptr,
                                          nullptr, nullptr);
    g_bus_own_name_on_connection(
        bus, logind ? "org.freedesktop.login1" : "org.gnome.Mutter.IdleMonitor",
        G_BUS_NAME_OWNER_FLAGS_NONE, [](GDBusConnection*, const char*, gpointer) { say("ready"); },
        nullptr, nullptr, nullptr);
    g_io_add_watch(g_io_channel_unix_new(0), static_cast<GIOCondition>(G_IO_IN | G_IO_HUP),
                   readLine, nullptr);
    g_main_loop_run(g_main_loop_new(nullptr, FALSE));
    return 0;
}
