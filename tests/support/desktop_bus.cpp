// glowmites-test-desktop-bus: what the tests ask of KWin and gnome-shell over their session bus
// (DBUS_SESSION_BUS_ADDRESS), where neither has a Wayland protocol for it.
//
//   glowmites-test-desktop-bus kwin-picture OUTPUT
//       what KWin's output OUTPUT shows, from its ScreenShot2 interface
//   glowmites-test-desktop-bus gnome-picture X Y WIDTH HEIGHT
//       what gnome-shell shows in that area of its stage, from its Screenshot interface
//   glowmites-test-desktop-bus gnome-input
//       reads lines from stdin and injects each through mutter's RemoteDesktop:
//       "key KEYSYM" (a press and a release), "click" (the left button), "move DX DY";
//       answers each with "done" on stdout once mutter has taken it
//
// Pictures go to stdout as a PAM (P7, RGB_ALPHA, maxval 255), top row first.

#include <gdk/gdk.h>
#include <gio/gio.h>
#include <gio/gunixfdlist.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int failed = 1;

[[noreturn]] void fail(const std::string& what, GError* error = nullptr) {
    std::cerr << "glowmites-test-desktop-bus: " << what;
    if (error)
        std::cerr << ": " << error->message;
    std::cerr << "\n";
    std::exit(failed);
}

GDBusConnection* sessionBus() {
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus)
        fail("no session bus", error);
    return bus;
}

// Calls `method` and returns its reply, failing with its error.
GVariant* call(GDBusConnection* bus, const char* service, const char* path, const char* interface,
               const char* method, GVariant* arguments, const char* replyType = nullptr) {
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(bus, service, path, interface, method, arguments,
                                                  replyType ? G_VARIANT_TYPE(replyType) : nullptr,
                                                  G_DBUS_CALL_FLAGS_NONE, 10000, nullptr, &error);
    if (!reply)
        fail(std::string(interface) + "." + method + " failed", error);
    return reply;
}

void writePam(int width, int height, const std::vector<std::uint8_t>& rgba) {
    std::printf("P7\nWIDTH %d\nHEIGHT %d\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n", width,
                height);
    std::fwrite(rgba.data(), 1, rgba.size(), stdout);
}

// QImage's formats that KWin hands over: 32-bit words 0xAARRGGBB in the machine's byte order.
enum QImageFormat : std::uint32_t { rgb32 = 4, argb32 = 5, argb32Premultiplied = 6 };

std::uint32_t resultNumber(GVariant* results, const char* key) {
    std::uint32_t value = 0;
    if (!g_variant_lookup(results, key, "u", &value))
        fail(std::string("KWin's picture has no ") + key);
    return value;
}

int kwinPicture(const std::string& output) {
    GDBusConnection* bus = sessionBus();
    int ends[2];
    if (pipe(ends) != 0)
        fail("no pipe");
    // KWin writes the picture into the pipe while the call runs or after it; the pipe holds
    // far less than a picture, so it is read meanwhile.
    std::string data;
    std::thread reader([&] {
        char buffer[65536];
        ssize_t got;
        while ((got = read(ends[0], buffer, sizeof buffer)) > 0)
            data.append(buffer, static_cast<std::size_t>(got));
    });
    GUnixFDList* fds = g_unix_fd_list_new_from_array(&ends[1], 1);  // takes the write end
    GVariantBuilder options;
    g_variant_builder_init(&options, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&options, "{sv}", "include-cursor", g_variant_new_boolean(FALSE));
    g_variant_builder_add(&options, "{sv}", "native-resolution", g_variant_new_boolean(TRUE));
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_with_unix_fd_list_sync(
        bus, "org.kde.KWin", "/org/kde/KWin/ScreenShot2", "org.kde.KWin.ScreenShot2",
        "CaptureScreen", g_variant_new("(sa{sv}h)", output.c_str(), &options, 0),
        G_VARIANT_TYPE("(a{sv})"), G_DBUS_CALL_FLAGS_NONE, 10000, fds, nullptr, nullptr, &error);
    g_object_unref(fds);  // closes our copy of the write end, so the reader sees its end
    reader.join();
    close(ends[0]);
    if (!reply)
        fail("KWin took no picture of " + output, error);
    GVariant* results = g_variant_get_child_value(reply, 0);
    const std::uint32_t width = resultNumber(results, "width");
    const std::uint32_t height = resultNumber(results, "height");
    const std::uint32_t stride = resultNumber(results, "stride");
    const std::uint32_t format = resultNumber(results, "format");
    if (format != rgb32 && format != argb32 && format != argb32Premultiplied)
        fail("KWin's picture has the unknown format " + std::to_string(format));
    if (data.size() < static_cast<std::size_t>(stride) * height)
        fail("KWin's picture is cut short");
    std::vector<std::uint8_t> rgba;
    rgba.reserve(static_cast<std::size_t>(width) * height * 4);
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            std::uint32_t word;
            std::memcpy(&word, data.data() + y * stride + x * 4, 4);
            const std::uint8_t alpha = format == rgb32 ? 255 : word >> 24;
            rgba.insert(rgba.end(), {static_cast<std::uint8_t>(word >> 16),
                                     static_cast<std::uint8_t>(word >> 8),
                                     static_cast<std::uint8_t>(word), alpha});
        }
    }
    writePam(static_cast<int>(width), static_cast<int>(height), rgba);
    return 0;
}

int gnomePicture(int x, int y, int width, int height) {
    GDBusConnection* bus = sessionBus();
    // gnome-shell takes pictures only for the names it trusts, GNOME's screenshot tool's among
    // them.
    GVariant* owned =
        call(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
             "RequestName", g_variant_new("(su)", "org.gnome.Screenshot", 4u), "(u)");
    g_variant_unref(owned);
    char file[] = "/tmp/glowmites-gnome-picture-XXXXXX.png";
    const int fd = mkstemps(file, 4);
    if (fd < 0)
        fail("no file for the picture");
    close(fd);
    GVariant* reply = call(bus, "org.gnome.Shell.Screenshot", "/org/gnome/Shell/Screenshot",
                           "org.gnome.Shell.Screenshot", "ScreenshotArea",
                           g_variant_new("(iiiibs)", x, y, width, height, FALSE, file), "(bs)");
    gboolean taken = FALSE;
    g_variant_get(reply, "(bs)", &taken, nullptr);
    GError* error = nullptr;
    GdkPixbuf* picture = taken ? gdk_pixbuf_new_from_file(file, &error) : nullptr;
    unlink(file);
    if (!picture)
        fail("gnome-shell took no picture", error);
    const int w = gdk_pixbuf_get_width(picture);
    const int h = gdk_pixbuf_get_height(picture);
    const int channels = gdk_pixbuf_get_n_channels(picture);
    const int stride = gdk_pixbuf_get_rowstride(picture);
    const guchar* pixels = gdk_pixbuf_read_pixels(picture);
    std::vector<std::uint8_t> rgba;
    rgba.reserve(static_cast<std::size_t>(w) * h * 4);
    for (int row = 0; row < h; ++row) {
        for (int column = 0; column < w; ++column) {
            const guchar* p = pixels + row * stride + column * channels;
            rgba.insert(rgba.end(), {p[0], p[1], p[2], channels == 4 ? p[3] : guchar{255}});
        }
    }
    writePam(w, h, rgba);
    return 0;
}

constexpr const char* remoteDesktopSession = "org.gnome.Mutter.RemoteDesktop.Session";

void notify(GDBusConnection* bus, const std::string& session, const char* method,
            GVariant* arguments) {
    g_variant_unref(call(bus, "org.gnome.Mutter.RemoteDesktop", session.c_str(),
                         remoteDesktopSession, method, arguments));
}

void key(GDBusConnection* bus, const std::string& session, std::uint32_t keysym) {
    for (const gboolean pressed : {gboolean{TRUE}, gboolean{FALSE}})
        notify(bus, session, "NotifyKeyboardKeysym", g_variant_new("(ub)", keysym, pressed));
}

constexpr std::uint32_t shiftKeysym = 0xffe1;
constexpr std::int32_t leftButton = 0x110;  // BTN_LEFT

int gnomeInput() {
    GDBusConnection* bus = sessionBus();
    GVariant* created =
        call(bus, "org.gnome.Mutter.RemoteDesktop", "/org/gnome/Mutter/RemoteDesktop",
             "org.gnome.Mutter.RemoteDesktop", "CreateSession", nullptr, "(o)");
    const char* path = nullptr;
    g_variant_get(created, "(&o)", &path);
    const std::string session = path;
    g_variant_unref(created);
    g_variant_unref(call(bus, "org.gnome.Mutter.RemoteDesktop", session.c_str(),
                         remoteDesktopSession, "Start", nullptr));
    // mutter makes each virtual device on its first event, and loses that event.
    key(bus, session, shiftKeysym);
    notify(bus, session, "NotifyPointerMotionRelative", g_variant_new("(dd)", 1.0, 0.0));
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream words(line);
        std::string what;
        words >> what;
        if (what == "key") {
            std::string name;
            words >> name;
            const std::uint32_t keysym = gdk_keyval_from_name(name.c_str());
            if (keysym == 0 || keysym == 0xffffff)
                fail("no key \"" + name + "\"");
            key(bus, session, keysym);
        } else if (what == "click") {
            for (const gboolean pressed : {gboolean{TRUE}, gboolean{FALSE}})
                notify(bus, session, "NotifyPointerButton",
                       g_variant_new("(ib)", leftButton, pressed));
        } else if (what == "move") {
            double dx = 0, dy = 0;
            words >> dx >> dy;
            notify(bus, session, "NotifyPointerMotionRelative", g_variant_new("(dd)", dx, dy));
        } else {
            fail("cannot inject \"" + line + "\"");
        }
        std::cout << "done" << std::endl;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 2 && args[0] == "kwin-picture")
        return kwinPicture(args[1]);
    if (args.size() == 5 && args[0] == "gnome-picture")
        return gnomePicture(std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]),
                            std::atoi(argv[5]));
    if (args.size() == 1 && args[0] == "gnome-input")
        return gnomeInput();
    std::fputs(
        "usage: glowmites-test-desktop-bus kwin-picture OUTPUT"
        " | gnome-picture X Y WIDTH HEIGHT | gnome-input\n",
        stderr);
    return 2;
}
