/*
 * Turns one Wayland seat's events into WM_ messages, handed on through send. The capabilities
 * event makes and drops the keyboard and pointer, whose listeners share this object's state. An
 * entering pointer sets origin_, to which later motions are added until the pointer leaves.
 * Keyboard enter and leave record whether the focus was lost and whether it came back to the
 * surface it left.
 */
#include "platform/linux/wayland/seat_input.h"

#include <linux/input-event-codes.h>
#include <unistd.h>

namespace {

SeatInput& inputOf(void* data) {
    return *static_cast<SeatInput*>(data);
}

// Side and extra buttons all become WM_XBUTTONDOWN, so no press goes unreported.
UINT buttonMessage(std::uint32_t button) {
    switch (button) {
        case BTN_LEFT:
            return WM_LBUTTONDOWN;
        case BTN_RIGHT:
            return WM_RBUTTONDOWN;
        case BTN_MIDDLE:
            return WM_MBUTTONDOWN;
        default:
            return WM_XBUTTONDOWN;
    }
}

// From version 3 (keyboards and pointers) and 5 (seats) the compositor drops its side too.
void release(wl_keyboard* keyboard) {
    // Older versions have no release request, and sending it there would be a protocol error;
    // destroy frees the client's side alone.
    if (wl_keyboard_get_version(keyboard) >= WL_KEYBOARD_RELEASE_SINCE_VERSION)
        wl_keyboard_release(keyboard);
    else
        wl_keyboard_destroy(keyboard);
}

void release(wl_pointer* pointer) {
    if (wl_pointer_get_version(pointer) >= WL_POINTER_RELEASE_SINCE_VERSION)
        wl_pointer_release(pointer);
    else
        wl_pointer_destroy(pointer);
}

}  // namespace

const wl_seat_listener SeatInput::seatListener = {
    .capabilities = [](void* data, wl_seat*,
                       std::uint32_t capabilities) { inputOf(data).capabilities(capabilities); },
    .name = [](void*, wl_seat*, const char*) {},
};

// The keymap's descriptor belongs to the receiver: left open, one would leak with each keymap
// event. Keys are passed on as raw codes, so the map itself is not read.
const wl_keyboard_listener SeatInput::keyboardListener = {
    .keymap = [](void*, wl_keyboard*, std::uint32_t, std::int32_t fd, std::uint32_t) { close(fd); },
    .enter =
        [](void* data, wl_keyboard*, std::uint32_t, wl_surface* surface, wl_array* keys) {
            SeatInput& self = inputOf(data);
            // Tested before keyboardGone_ is cleared below. A null surface, which libwayland
            // passes for one already destroyed on this side, must not match a null
            // keyboardLeftFrom_.
            if (self.keyboardGone_ && surface && surface == self.keyboardLeftFrom_)
                self.keyboardReturned_ = true;
            self.keyboardGone_ = false;
            // A keyboard that came after the start had no key down then: a key it holds as it
            // first comes in was pressed for the saver, before the saver could take it.
            if (self.keyboardCameLate_ && keys->size >= sizeof(std::uint32_t))
                self.send(WM_KEYDOWN, *static_cast<const std::uint32_t*>(keys->data), 0);
            self.keyboardCameLate_ = false;
        },
    .leave =
        [](void* data, wl_keyboard*, std::uint32_t, wl_surface* surface) {
            SeatInput& self = inputOf(data);
            // Both fields are set before keyboardLeft runs, so the callback sees the loss already
            // recorded.
            self.keyboardGone_ = true;
            self.keyboardLeftFrom_ = surface;
            if (self.keyboardLeft)
                self.keyboardLeft();
        },
    .key =
        [](void* data, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t key,
           std::uint32_t state) {
            // Releases send nothing, so letting go of a key that was held at the start does not
            // count as input.
            if (state == WL_KEYBOARD_KEY_STATE_PRESSED)
                inputOf(data).send(WM_KEYDOWN, key, 0);
        },
    .modifiers = [](void*, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
                    std::uint32_t) {},
    .repeat_info = [](void*, wl_keyboard*, std::int32_t, std::int32_t) {},
};

const wl_pointer_listener SeatInput::pointerListener = {
    .enter =
        [](void* data, wl_pointer* pointer, std::uint32_t serial, wl_surface* surface, wl_fixed_t x,
           wl_fixed_t y) {
            SeatInput& self = inputOf(data);
            // The cursor image is undefined after each enter and setting it needs that event's
            // serial, so the null surface that hides it is set anew here.
            if (self.hideCursor_)
                wl_pointer_set_cursor(pointer, serial, nullptr, 0, 0);
            self.pointerAt(surface, x, y, true);
        },
    .leave = [](void* data, wl_pointer*, std::uint32_t,
                wl_surface*) { inputOf(data).origin_.reset(); },
    .motion = [](void* data, wl_pointer*, std::uint32_t, wl_fixed_t x,
                 wl_fixed_t y) { inputOf(data).pointerAt(nullptr, x, y, false); },
    .button =
        [](void* data, wl_pointer*, std::uint32_t, std::uint32_t, std::uint32_t button,
           std::uint32_t state) {
            if (state == WL_POINTER_BUTTON_STATE_PRESSED)
                inputOf(data).send(buttonMessage(button), 0, 0);
        },
    .axis =
        [](void* data, wl_pointer*, std::uint32_t, std::uint32_t, wl_fixed_t value) {
            // Direction and distance are dropped: the message says no more than that the wheel
            // moved.
            if (value != 0)
                inputOf(data).send(WM_MOUSEWHEEL, 0, 0);
        },
    .frame = [](void*, wl_pointer*) {},
    .axis_source = [](void*, wl_pointer*, std::uint32_t) {},
    .axis_stop = [](void*, wl_pointer*, std::uint32_t, std::uint32_t) {},
    .axis_discrete = [](void*, wl_pointer*, std::uint32_t, std::int32_t) {},
    .axis_value120 = [](void*, wl_pointer*, std::uint32_t, std::int32_t) {},
};

SeatInput::SeatInput(wl_seat* seat, bool hideCursor) : seat_(seat), hideCursor_(hideCursor) {
    wl_seat_add_listener(seat_, &seatListener, this);
}

SeatInput::~SeatInput() {
    if (keyboard_)
        release(keyboard_);
    if (pointer_)
        release(pointer_);
    if (wl_seat_get_version(seat_) >= WL_SEAT_RELEASE_SINCE_VERSION)
        wl_seat_release(seat_);
    else
        wl_seat_destroy(seat_);
}

void SeatInput::capabilities(std::uint32_t capabilities) {
    const bool keyboard = capabilities & WL_SEAT_CAPABILITY_KEYBOARD;
    const bool pointer = capabilities & WL_SEAT_CAPABILITY_POINTER;
    if (keyboard && !keyboard_) {
        // At the first event capabilitiesSeen_ is still false, so a keyboard present from the
        // start is not late. One that appears in a later event is, and its first enter looks for
        // held keys.
        keyboardCameLate_ = capabilitiesSeen_;
        keyboard_ = wl_seat_get_keyboard(seat_);
        wl_keyboard_add_listener(keyboard_, &keyboardListener, this);
    } else if (!keyboard && keyboard_) {
        release(keyboard_);
        keyboard_ = nullptr;
        keyboardGone_ = false;  // unplugged, not taken
    }
    if (pointer && !pointer_) {
        pointer_ = wl_seat_get_pointer(seat_);
        wl_pointer_add_listener(pointer_, &pointerListener, this);
    } else if (!pointer && pointer_) {
        release(pointer_);
        pointer_ = nullptr;
        origin_.reset();
    }
    capabilitiesSeen_ = true;
}

void SeatInput::pointerAt(wl_surface* surface, wl_fixed_t x, wl_fixed_t y, bool entering) {
    // Motion passes no surface and relies on the origin from the last enter; while there is none,
    // the position is dropped.
    if (entering)
        origin_ = originOf(surface);
    if (!origin_)
        return;
    // wl_fixed_t counts in 256ths: an x of 3264 is 12.75 and becomes 12, so with the origin at
    // 1920 the position is 1932.
    const CursorPosition at = {origin_->x + wl_fixed_to_int(x), origin_->y + wl_fixed_to_int(y)};
    // The first position tells where the pointer already was, not that it moved, so it goes to
    // pointerArrived and sends no message. Leaving clears origin_ but not pointerSeen_, so
    // entering again sends a move.
    if (!pointerSeen_) {
        pointerSeen_ = true;
        pointerArrived(at);
        return;
    }
    send(WM_MOUSEMOVE, 0, positionParam(at.x, at.y));
}
