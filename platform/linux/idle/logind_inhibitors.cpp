/*
 * Asks logind for its BlockInhibited property and looks for idle in the answer. The bus connection
 * is opened at the first question and kept until destruction; a failure at any step counts as
 * nothing held off.
 */
#include "platform/linux/idle/logind_inhibitors.h"

#include <string_view>

namespace {

// How long a logind that does not answer may hold up the start of a saver.
constexpr int answerTimeoutMs = 500;

// Whether the colon-separated list of what is inhibited ("shutdown:sleep:idle") names idle.
bool namesIdle(std::string_view what) {
    while (!what.empty()) {
        const std::size_t colon = what.find(':');
        if (what.substr(0, colon) == "idle")
            return true;
        if (colon == std::string_view::npos)
            break;
        // Drops the entry and its colon: "sleep:idle" has its colon at 5, so six characters go and
        // "idle" is left.
        what.remove_prefix(colon + 1);
    }
    return false;
}

}  // namespace

LogindInhibitors::~LogindInhibitors() {
    if (bus_)
        g_object_unref(bus_);
}

bool LogindInhibitors::holdIdlenessOff() {
    if (!triedBus_) {
        // Set before the attempt, so a failed connection is not retried and later calls return
        // false at once.
        triedBus_ = true;
        bus_ = g_bus_get_sync(G_BUS_TYPE_SYSTEM, nullptr, nullptr);
    }
    if (!bus_)
        return false;
    GVariant* reply = g_dbus_connection_call_sync(
        bus_, "org.freedesktop.login1", "/org/freedesktop/login1",
        "org.freedesktop.DBus.Properties", "Get",
        g_variant_new("(ss)", "org.freedesktop.login1.Manager", "BlockInhibited"),
        G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, answerTimeoutMs, nullptr, nullptr);
    if (!reply)
        return false;
    GVariant* value = nullptr;
    g_variant_get(reply, "(v)", &value);
    const bool held = g_variant_is_of_type(value, G_VARIANT_TYPE_STRING) &&
                      namesIdle(g_variant_get_string(value, nullptr));
    // Only now, since namesIdle() reads the string inside value.
    g_variant_unref(value);
    g_variant_unref(reply);
    return held;
}
