// glowmites-test-inhibitor: a client that holds idleness off as a video player does, with an
// idle inhibitor on a window it shows. It prints "inhibiting" once the compositor has shown
// the window (its first frame callback came back), then stays until it is killed.

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "idle-inhibit-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace {

// Both edges of the square in pixels. At four bytes a pixel, a row is 64 * 4 = 256 bytes and the
// whole buffer 256 * 64 = 16384.
constexpr int side = 64;

wl_compositor* compositor = nullptr;
wl_shm* shm = nullptr;
xdg_wm_base* windowManager = nullptr;
zwp_idle_inhibit_manager_v1* inhibitManager = nullptr;
// Set by listeners that run inside wl_display_dispatch, so main's waiting loops see the change as
// soon as a dispatch returns.
bool configured = false, shown = false;

// Runs once for each global announced during main's first roundtrip. An interface the compositor
// does not offer leaves its pointer null, which main tests afterwards.
void global(void*, wl_registry* registry, std::uint32_t name, const char* interface,
            std::uint32_t) {
    const auto is = [&](const wl_interface& i) { return std::strcmp(interface, i.name) == 0; };
    const auto bind = [&](const wl_interface& i) {
        // Binds version 1 whatever the compositor offers, so only version 1 requests may be used
        // on these objects: wl_surface_damage, say, but not the later wl_surface_damage_buffer.
        return wl_registry_bind(registry, name, &i, 1);
    };
    if (is(wl_compositor_interface))
        compositor = static_cast<wl_compositor*>(bind(wl_compositor_interface));
    else if (is(wl_shm_interface))
        shm = static_cast<wl_shm*>(bind(wl_shm_interface));
    else if (is(xdg_wm_base_interface))
        windowManager = static_cast<xdg_wm_base*>(bind(xdg_wm_base_interface));
    else if (is(zwp_idle_inhibit_manager_v1_interface))
        inhibitManager =
            static_cast<zwp_idle_inhibit_manager_v1*>(bind(zwp_idle_inhibit_manager_v1_interface));
}
// Nothing to do, but libwayland aborts when an event arrives for a null listener entry.
void globalRemove(void*, wl_registry*, std::uint32_t) {}

// A grey square to show.
wl_buffer* squareBuffer() {
    const int stride = side * 4, size = stride * side;
    const int fd = memfd_create("glowmites-test-inhibitor", MFD_CLOEXEC);
    // A new memfd is empty; writing to mapped pages past its end would raise SIGBUS, so it gets
    // its size first.
    if (fd < 0 || ftruncate(fd, size) != 0)
        return nullptr;
    void* pixels = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (pixels == MAP_FAILED)
        return nullptr;
    std::memset(pixels, 0x80, size);
    munmap(pixels, size);
    wl_shm_pool* pool = wl_shm_create_pool(shm, fd, size);
    wl_buffer* buffer =
        wl_shm_pool_create_buffer(pool, 0, side, side, stride, WL_SHM_FORMAT_XRGB8888);
    // The buffer keeps the pool's memory alive, and libwayland duplicated the descriptor when it
    // queued the request, so both can go here.
    wl_shm_pool_destroy(pool);
    close(fd);
    return buffer;
}

}  // namespace

int main() {
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        std::fputs("glowmites-test-inhibitor: no Wayland compositor\n", stderr);
        return 1;
    }
    wl_registry* registry = wl_display_get_registry(display);
    static const wl_registry_listener registryListener = {global, globalRemove};
    wl_registry_add_listener(registry, &registryListener, nullptr);
    // Returns once the compositor has answered everything sent so far, by which time the globals
    // have been announced.
    wl_display_roundtrip(display);
    if (!compositor || !shm || !windowManager || !inhibitManager) {
        std::fputs("glowmites-test-inhibitor: the compositor lacks a protocol it needs\n", stderr);
        return 1;
    }
    // Static because libwayland keeps the pointer to a listener, not a copy.
    static const xdg_wm_base_listener pingListener = {
        [](void*, xdg_wm_base* base, std::uint32_t serial) { xdg_wm_base_pong(base, serial); }};
    xdg_wm_base_add_listener(windowManager, &pingListener, nullptr);

    wl_surface* surface = wl_compositor_create_surface(compositor);
    xdg_surface* shellSurface = xdg_wm_base_get_xdg_surface(windowManager, surface);
    static const xdg_surface_listener configureListener = {
        [](void*, xdg_surface* s, std::uint32_t serial) {
            xdg_surface_ack_configure(s, serial);
            configured = true;
        }};
    xdg_surface_add_listener(shellSurface, &configureListener, nullptr);
    xdg_toplevel* toplevel = xdg_surface_get_toplevel(shellSurface);
    xdg_toplevel_set_title(toplevel, "glowmites-test-inhibitor");
    // The inhibitor counts only while its surface is visible. It is never destroyed here, so it
    // lasts as long as the connection.
    zwp_idle_inhibit_manager_v1_create_inhibitor(inhibitManager, surface);
    // xdg-shell wants a first commit without a buffer, which brings the configure event; attaching
    // a buffer before that event is acknowledged is a protocol error.
    wl_surface_commit(surface);
    while (!configured && wl_display_dispatch(display) >= 0) {
    }

    wl_buffer* buffer = squareBuffer();
    if (!buffer) {
        std::fputs("glowmites-test-inhibitor: no buffer\n", stderr);
        return 1;
    }
    wl_surface_attach(surface, buffer, 0, 0);
    wl_surface_damage(surface, 0, 0, side, side);
    static const wl_callback_listener frameListener = {
        [](void*, wl_callback* callback, std::uint32_t) {
            wl_callback_destroy(callback);
            shown = true;
        }};
    // The frame request is part of the surface's pending state, so it must come before the commit
    // that shows the buffer.
    wl_callback_add_listener(wl_surface_frame(surface), &frameListener, nullptr);
    wl_surface_commit(surface);
    while (!shown && wl_display_dispatch(display) >= 0) {
    }
    std::puts("inhibiting");
    // Standard output to a pipe is fully buffered; unflushed, the line would stay here while the
    // loop below waits.
    std::fflush(stdout);
    // Goes on dispatching so that pings are still answered; ends when the connection fails.
    while (wl_display_dispatch(display) >= 0) {
    }
    return 0;
}
