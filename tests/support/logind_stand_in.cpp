// glowmites-test-logind: a stand-in for logind on a private bus that stands for the system bus
// ($DBUS_SYSTEM_BUS_ADDRESS). It owns org.freedesktop.login1 with the Manager's BlockInhibited
// property, which starts as its first argument ("idle", say, or "" for nothing inhibited) and
// becomes each line then read from standard input. It prints "ready" once it owns the name,
// and "set" after each change.

#include <gio/gio.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string blockInhibited;

const char introspection[] =
    "<node><interface name='org.freedesktop.login1.Manager'>"
    "<property name='BlockInhibited' type='s' access='read'/>"
    "</interface></node>";

GVariant* getProperty(GDBusConnection*, const char*, const char*, const char*, const char* name,
                      GError**, gpointer) {
    return std::string(name) == "BlockInhibited" ? g_variant_new_string(blockInhibited.c_str())
                                                 : nullptr;
}

gboolean readLine(GIOChannel* input, GIOCondition, gpointer) {
    gchar* line = nullptr;
    if (g_io_channel_read_line(input, &line, nullptr, nullptr, nullptr) != G_IO_STATUS_NORMAL) {
        std::exit(0);  // the test has gone
    }
    blockInhibited = g_strchomp(line);
    g_free(line);
    std::puts("set");
    std::fflush(stdout);
    return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
    blockInhibited = argc > 1 ? argv[1] : "";
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SYSTEM, nullptr, &error);
    if (!bus) {
        std::fprintf(stderr, "glowmites-test-logind: %s\n", error->message);
        return 1;
    }
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(introspection, nullptr);
    static const GDBusInterfaceVTable vtable = {nullptr, getProperty, nullptr, {}};
    g_dbus_connection_register_object(bus, "/org/freedesktop/login1", node->interfaces[0], &vtable,
                                      nullptr, nullptr, nullptr);
    g_bus_own_name_on_connection(
        bus, "org.freedesktop.login1", G_BUS_NAME_OWNER_FLAGS_NONE,
        [](GDBusConnection*, const char*, gpointer) {
            std::puts("ready");
            std::fflush(stdout);
        },
        nullptr, nullptr, nullptr);
    GIOChannel* input = g_io_channel_unix_new(0);
    g_io_add_watch(input, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP), readLine, nullptr);
    g_main_loop_run(g_main_loop_new(nullptr, FALSE));
    return 0;
}
