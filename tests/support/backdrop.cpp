// glowmites-test-backdrop: a full-screen window of plain grey for the saver to cover, so that a
// picture shows whether the saver's surface lets what lies behind it through. It says "shown"
// on stdout once the compositor has shown its first frame, then runs until it is killed.

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "xdg-shell-client-protocol.h"

namespace {

constexpr std::uint32_t grey = 0xff808080;  // XRGB: opaque whatever its top byte
// Stands in for a dimension the compositor leaves at 0, which in xdg-shell means that the client
// may choose.
constexpr int fallbackWidth = 640, fallbackHeight = 480;

wl_compositor* compositor = nullptr;
wl_shm* shm = nullptr;
xdg_wm_base* shell = nullptr;
wl_surface* surface = nullptr;
// Set by the toplevel's configure event and read by greyBuffer(), so they hold 0 until the first
// such event has been dispatched.
int width = 0, height = 0;
bool shown = false;

// Called during the roundtrip in main() for each global the compositor announces. A global it
// lacks leaves its pointer null, which main() checks for before going on.
void global(void*, wl_registry* registry, std::uint32_t name, const char* interface,
            std::uint32_t) {
    if (std::strcmp(interface, wl_compositor_interface.name) == 0)
        compositor = static_cast<wl_compositor*>(
            wl_registry_bind(registry, name, &wl_compositor_interface, 1));
    else if (std::strcmp(interface, wl_shm_interface.name) == 0)
        shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0)
        shell =
            static_cast<xdg_wm_base*>(wl_registry_bind(registry, name, &xdg_wm_base_interface, 1));
}
void globalRemove(void*, wl_registry*, std::uint32_t) {}

// A client that leaves pings unanswered may be treated as hung by the compositor.
const xdg_wm_base_listener shellListener = {
    .ping = [](void*, xdg_wm_base* base, std::uint32_t serial) { xdg_wm_base_pong(base, serial); },
};

const wl_callback_listener frameListener = {
    .done =
        [](void*, wl_callback* callback, std::uint32_t) {
            // A frame callback fires once, so its proxy is finished with here.
            wl_callback_destroy(callback);
            if (!shown)
                std::cout << "shown" << std::endl;
            shown = true;
        },
};

// A buffer of the window's size, all grey; its pool goes once the buffer holds it.
wl_buffer* greyBuffer() {
    // Four bytes to a pixel: at 640 by 480 the stride is 2560 and the size 1228800 bytes, which
    // std::fill covers as 307200 words.
    const int stride = width * 4;
    const std::size_t size = static_cast<std::size_t>(stride) * height;
    const int fd = memfd_create("glowmites-test-backdrop", MFD_CLOEXEC);
    // A new memfd is empty; it needs its full length before it is mapped, as writing to pages
    // beyond its end would raise SIGBUS.
    if (fd < 0 || ftruncate(fd, static_cast<off_t>(size)) != 0)
        return nullptr;
    void* pixels = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (pixels == MAP_FAILED) {
        close(fd);
        return nullptr;
    }
    auto* words = static_cast<std::uint32_t*>(pixels);
    std::fill(words, words + size / 4, grey);
    // The grey stays in the shared memory file, so the mapping can go before the compositor reads
    // it.
    munmap(pixels, size);
    wl_shm_pool* pool = wl_shm_create_pool(shm, fd, static_cast<std::int32_t>(size));
    // libwayland duplicates the descriptor when it queues the request, so this copy can be closed
    // before anything is flushed.
    close(fd);
    wl_buffer* buffer =
        wl_shm_pool_create_buffer(pool, 0, width, height, stride, WL_SHM_FORMAT_XRGB8888);
    wl_shm_pool_destroy(pool);
    return buffer;
}

const xdg_surface_listener surfaceListener = {
    .configure =
        [](void*, xdg_surface* xdgSurface, std::uint32_t serial) {
            // The acknowledgement has to come before the commit that answers this configure.
            xdg_surface_ack_configure(xdgSurface, serial);
            wl_buffer* buffer = greyBuffer();
            if (!buffer)
                return;
            wl_surface_attach(surface, buffer, 0, 0);
            wl_surface_damage(surface, 0, 0, width, height);
            // The frame request belongs to the surface's pending state: made before the commit, it
            // is tied to the buffer attached above.
            wl_callback_add_listener(wl_surface_frame(surface), &frameListener, nullptr);
            wl_surface_commit(surface);
        },
};

// The toplevel's configure arrives before the xdg_surface's, which ends the sequence. Storing the
// size is therefore enough here; surfaceListener then draws at that size.
const xdg_toplevel_listener toplevelListener = {
    .configure =
        [](void*, xdg_toplevel*, std::int32_t w, std::int32_t h, wl_array*) {
            width = w > 0 ? w : fallbackWidth;
            height = h > 0 ? h : fallbackHeight;
        },
    .close = [](void*, xdg_toplevel*) {},
    // Not sent to a shell bound at version 1.
    .configure_bounds = nullptr,
    .wm_capabilities = nullptr,
};

}  // namespace

int main() {
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        std::fputs("glowmites-test-backdrop: no Wayland compositor\n", stderr);
        return 1;
    }
    wl_registry* registry = wl_display_get_registry(display);
    // libwayland keeps the pointer rather than a copy, so the listener must last as long as events
    // are dispatched; main()'s frame does.
    const wl_registry_listener listener = {global, globalRemove};
    wl_registry_add_listener(registry, &listener, nullptr);
    // The reply to the roundtrip follows the announcements of the existing globals, so the three
    // pointers are settled when it returns.
    wl_display_roundtrip(display);
    if (!compositor || !shm || !shell) {
        std::fputs("glowmites-test-backdrop: the compositor has no xdg-shell windows\n", stderr);
        return 1;
    }
    xdg_wm_base_add_listener(shell, &shellListener, nullptr);
    surface = wl_compositor_create_surface(compositor);
    xdg_surface* xdgSurface = xdg_wm_base_get_xdg_surface(shell, surface);
    xdg_surface_add_listener(xdgSurface, &surfaceListener, nullptr);
    xdg_toplevel* toplevel = xdg_surface_get_toplevel(xdgSurface);
    xdg_toplevel_add_listener(toplevel, &toplevelListener, nullptr);
    xdg_toplevel_set_title(toplevel, "glowmites-test-backdrop");
    xdg_toplevel_set_fullscreen(toplevel, nullptr);
    // This first commit carries no buffer: it asks for the initial configure, before which
    // xdg-shell forbids attaching one. Drawing starts in surfaceListener.
    wl_surface_commit(surface);
    // Dispatch blocks until events arrive and returns -1 once the connection fails, so leaving the
    // loop counts as failure.
    while (wl_display_dispatch(display) >= 0) {
    }
    return 1;
}
