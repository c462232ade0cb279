// glowmites-test-pointer: a pointer of the tests' own on a wlroots compositor, which has no
// pointer while it runs headless without input devices.
//
//   glowmites-test-pointer enter        the pointer comes in with a 1-pixel nudge, and stays
//                                       there until the tool's standard input closes
//   glowmites-test-pointer move DX DY   ... then moves by DX, DY
//   glowmites-test-pointer click        ... then the left button goes down and up
//   glowmites-test-pointer wheel        ... then the wheel turns one step
//
// The pointer is on the compositor's first seat, or on the seat named by GLOWMITES_TEST_SEAT.
// A new pointer reaches the clients only after a moment (they bind it when the seat says it
// has one), as does its entering a surface; so the tool waits before each step.

#include <linux/input-event-codes.h>
#include <unistd.h>
#include <wayland-client.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

namespace {

wl_seat* seat = nullptr;
std::vector<wl_seat*> seats;  // every seat bound, the chosen one among them
zwlr_virtual_pointer_manager_v1* manager = nullptr;

// Takes the seat named `data` (any seat, when null).
const wl_seat_listener seatListener = {
    .capabilities = [](void*, wl_seat*, std::uint32_t) {},
    .name =
        [](void* data, wl_seat* named, const char* name) {
            const char* wanted = static_cast<const char*>(data);
            if (!seat && (!wanted || std::strcmp(wanted, name) == 0))
                seat = named;
        },
};

void global(void*, wl_registry* registry, std::uint32_t name, const char* interface,
            std::uint32_t) {
    if (std::strcmp(interface, wl_seat_interface.name) == 0) {
        auto* offered =
            static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 2));
        wl_seat_add_listener(offered, &seatListener, std::getenv("GLOWMITES_TEST_SEAT"));
        seats.push_back(offered);
    }
    if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0)
        manager = static_cast<zwlr_virtual_pointer_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
}
void globalRemove(void*, wl_registry*, std::uint32_t) {}

std::uint32_t now() {
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
}

}  // namespace

int main(int argc, char** argv) {
    const std::string what = argc > 1 ? argv[1] : "";
    if (what != "enter" && what != "click" && what != "wheel" && !(what == "move" && argc == 4)) {
        std::fputs("usage: glowmites-test-pointer enter | move DX DY | click | wheel\n", stderr);
        return 2;
    }
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        std::fputs("glowmites-test-pointer: no Wayland compositor\n", stderr);
        return 1;
    }
    wl_registry* registry = wl_display_get_registry(display);
    const wl_registry_listener listener = {global, globalRemove};
    wl_registry_add_listener(registry, &listener, nullptr);
    wl_display_roundtrip(display);
    wl_display_roundtrip(display);  // the seats' names
    if (!seat) {
        std::fputs("glowmites-test-pointer: no such seat\n", stderr);
        return 1;
    }
    if (!manager) {
        std::fputs("glowmites-test-pointer: the compositor has no virtual pointers\n", stderr);
        return 1;
    }
    zwlr_virtual_pointer_v1* pointer =
        zwlr_virtual_pointer_manager_v1_create_virtual_pointer(manager, seat);
    const auto settle = [&] {
        wl_display_roundtrip(display);
        std::this_thread::sleep_for(std::chrono::seconds(1));
    };
    settle();
    zwlr_virtual_pointer_v1_motion(pointer, now(), wl_fixed_from_int(1), 0);
    zwlr_virtual_pointer_v1_frame(pointer);
    settle();
    if (what == "enter") {
        char ignored[64];
        while (read(STDIN_FILENO, ignored, sizeof ignored) > 0) {
        }
    } else if (what == "move") {
        zwlr_virtual_pointer_v1_motion(pointer, now(), wl_fixed_from_int(std::atoi(argv[2])),
                                       wl_fixed_from_int(std::atoi(argv[3])));
        zwlr_virtual_pointer_v1_frame(pointer);
    } else if (what == "click") {
        zwlr_virtual_pointer_v1_button(pointer, now(), BTN_LEFT, WL_POINTER_BUTTON_STATE_PRESSED);
        zwlr_virtual_pointer_v1_frame(pointer);
        zwlr_virtual_pointer_v1_button(pointer, now(), BTN_LEFT, WL_POINTER_BUTTON_STATE_RELEASED);
        zwlr_virtual_pointer_v1_frame(pointer);
    } else if (what == "wheel") {
        zwlr_virtual_pointer_v1_axis(pointer, now(), WL_POINTER_AXIS_VERTICAL_SCROLL,
                                     wl_fixed_from_int(10));
        zwlr_virtual_pointer_v1_frame(pointer);
    }
    settle();
    zwlr_virtual_pointer_v1_destroy(pointer);
    zwlr_virtual_pointer_manager_v1_destroy(manager);
    for (wl_seat* bound : seats)
        wl_seat_destroy(bound);
    wl_registry_destroy(registry);
    wl_display_roundtrip(display);
    wl_display_disconnect(display);
    return 0;
}
