// glowmites-test-kwin-input: input on KWin through its fake input protocol, which it offers
// only when started with KWIN_WAYLAND_NO_PERMISSION_CHECKS=1.
//
// It says "ready" once KWin has made its fake devices, then reads lines from stdin and answers
// each with "done" once KWin has taken it:
//
//   key         the A key goes down and up
//   click       the left button goes down and up
//   move DX DY  the pointer moves by DX, DY

#include <linux/input-event-codes.h>
#include <wayland-client.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>

#include "kde-fake-input-client-protocol.h"

namespace {

constexpr std::uint32_t keyboardKeySince = 4;
org_kde_kwin_fake_input* fakeInput = nullptr;
std::uint32_t fakeInputVersion = 0;

void global(void*, wl_registry* registry, std::uint32_t name, const char* interface,
            std::uint32_t version) {
    if (std::strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0) {
        fakeInputVersion = std::min(version, keyboardKeySince);
        fakeInput = static_cast<org_kde_kwin_fake_input*>(
            wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, fakeInputVersion));
    }
}
void globalRemove(void*, wl_registry*, std::uint32_t) {}

// One line of input; whether it was one this tool knows.
bool inject(const std::string& line) {
    std::istringstream words(line);
    std::string what;
    words >> what;
    if (what == "key") {
        org_kde_kwin_fake_input_keyboard_key(fakeInput, KEY_A, WL_KEYBOARD_KEY_STATE_PRESSED);
        org_kde_kwin_fake_input_keyboard_key(fakeInput, KEY_A, WL_KEYBOARD_KEY_STATE_RELEASED);
    } else if (what == "click") {
        org_kde_kwin_fake_input_button(fakeInput, BTN_LEFT, WL_POINTER_BUTTON_STATE_PRESSED);
        org_kde_kwin_fake_input_button(fakeInput, BTN_LEFT, WL_POINTER_BUTTON_STATE_RELEASED);
    } else if (what == "move") {
        int dx = 0, dy = 0;
        words >> dx >> dy;
        org_kde_kwin_fake_input_pointer_motion(fakeInput, wl_fixed_from_int(dx),
                                               wl_fixed_from_int(dy));
    } else {
        return false;
    }
    return true;
}

}  // namespace

int main() {
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        std::fputs("glowmites-test-kwin-input: no Wayland compositor\n", stderr);
        return 1;
    }
    wl_registry* registry = wl_display_get_registry(display);
    const wl_registry_listener listener = {global, globalRemove};
    wl_registry_add_listener(registry, &listener, nullptr);
    wl_display_roundtrip(display);
    if (!fakeInput || fakeInputVersion < keyboardKeySince) {
        std::fputs("glowmites-test-kwin-input: the compositor has no fake keyboard\n", stderr);
        return 1;
    }
    // KWin makes the fake devices once this client is let in, and keeps them while it stays.
    org_kde_kwin_fake_input_authenticate(fakeInput, "glowmites-test-kwin-input", "tests");
    wl_display_roundtrip(display);
    std::cout << "ready" << std::endl;
    std::string line;
    while (std::getline(std::cin, line)) {
        if (!inject(line)) {
            std::fprintf(stderr, "glowmites-test-kwin-input: cannot inject \"%s\"\n", line.c_str());
            return 1;
        }
        // Once KWin has answered, it has taken every request before.
        if (wl_display_roundtrip(display) < 0)
            return 1;
        std::cout << "done" << std::endl;
    }
    wl_display_disconnect(display);
    return 0;
}
