// glowmites-test-logind: a stand-in for logind on a private bus that stands for the system bus
// ($DBUS_SYSTEM_BUS_ADDRESS). It owns org.freedesktop.login1 and offers what the idle mode asks
// of logind: the Manager's BlockInhibited property (first its first argument: "idle", say, or ""
// for nothing inhibited), GetSession (every id is the session /org/freedesktop/login1/session/test)
// and Inhibit, whose descriptor it watches. Lines on standard input drive it:
//   blocked WHAT   BlockInhibited becomes WHAT
//   lock           the session's Lock signal
//   sleep, wake    the Manager's PrepareForSleep(true), PrepareForSleep(false)
// It prints "ready" once it owns the name, "done" after each line, "inhibitor taken" when a
// client takes an inhibitor, and "inhibitor released" when the client lets it go.

#include <gio/gio.h>
#include <gio/gunixfdlist.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr char managerPath[] = "/org/freedesktop/login1";
constexpr char sessionPath[] = "/org/freedesktop/login1/session/test";

GDBusConnection* bus = nullptr;
std::string blockInhibited;

const char introspection[] =
    "<node><interface name='org.freedesktop.login1.Manager'>"
    "<property name='BlockInhibited' type='s' access='read'/>"
    "<method name='GetSession'><arg type='s' direction='in'/><arg type='o' direction='out'/>"
    "</method>"
    "<method name='Inhibit'><arg type='s' direction='in'/><arg type='s' direction='in'/>"
    "<arg type='s' direction='in'/><arg type='s' direction='in'/><arg type='h' direction='out'/>"
    "</method>"
    "</interface></node>";

void say(const char* line) {
    std::puts(line);
    std::fflush(stdout);
}

GVariant* getProperty(GDBusConnection*, const char*, const char*, const char*, const char* name,
                      GError**, gpointer) {
    return std::string(name) == "BlockInhibited" ? g_variant_new_string(blockInhibited.c_str())
                                                 : nullptr;
}

gboolean inhibitorReleased(GIOChannel*, GIOCondition, gpointer) {
    say("inhibitor released");
    return FALSE;
}

void callMethod(GDBusConnection*, const char*, const char*, const char*, const char* method,
                GVariant*, GDBusMethodInvocation* invocation, gpointer) {
    if (std::string(method) == "GetSession") {
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(o)", sessionPath));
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
    blockInhibited = argc > 1 ? argv[1] : "";
    GError* error = nullptr;
    bus = g_bus_get_sync(G_BUS_TYPE_SYSTEM, nullptr, &error);
    if (!bus) {
        std::fprintf(stderr, "glowmites-test-logind: %s\n", error->message);
        return 1;
    }
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(introspection, nullptr);
    static const GDBusInterfaceVTable vtable = {callMethod, getProperty, nullptr, {}};
    g_dbus_connection_register_object(bus, managerPath, node->interfaces[0], &vtable, nullptr,
                                      nullptr, nullptr);
    g_bus_own_name_on_connection(
        bus, "org.freedesktop.login1", G_BUS_NAME_OWNER_FLAGS_NONE,
        [](GDBusConnection*, const char*, gpointer) { say("ready"); }, nullptr, nullptr, nullptr);
    g_io_add_watch(g_io_channel_unix_new(0), static_cast<GIOCondition>(G_IO_IN | G_IO_HUP),
                   readLine, nullptr);
    g_main_loop_run(g_main_loop_new(nullptr, FALSE));
    return 0;
}
