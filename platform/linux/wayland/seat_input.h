#pragma once

// The seat's keyboard and pointer as the saver window's messages: a key press, a button, a
// wheel step and pointer motion, with positions in the compositor's logical coordinates, so
// that motion from one output to another counts. Keys already held when the saver starts and
// the pointer entering a surface are no input. The keyboard and pointer are taken when the
// seat gets them, also after the start (a virtual keyboard, say). It owns the seat.

#include <wayland-client.h>

#include <functional>
#include <optional>
#include <utility>

#include "platform/linux/host/input_policy.h"
#include "platform/win32_types.h"

class SeatInput {
  public:
    SeatInput(wl_seat* seat, bool hideCursor);
    ~SeatInput();
    SeatInput(const SeatInput&) = delete;
    SeatInput& operator=(const SeatInput&) = delete;

    // Where the top-left corner of `surface` lies, in logical coordinates; nothing when the
    // surface is not the saver's.
    std::function<std::optional<CursorPosition>(wl_surface*)> originOf;
    // The pointer's first position over the saver's surfaces.
    std::function<void(CursorPosition)> pointerArrived;
    std::function<void(UINT message, WPARAM wParam, LPARAM lParam)> send;
    // The keyboard left the saver's surfaces (it may come back at once, to another of them).
    std::function<void()> keyboardLeft;
    // Whether the keyboard left the saver's surfaces and has not come back.
    bool keyboardGone() const { return keyboardGone_; }
    // Whether the keyboard came back to the very surface it had left, since last asked.
    bool takeKeyboardReturned() { return std::exchange(keyboardReturned_, false); }

  private:
    static const wl_seat_listener seatListener;
    static const wl_keyboard_listener keyboardListener;
    static const wl_pointer_listener pointerListener;
    void capabilities(std::uint32_t capabilities);
    void pointerAt(wl_surface* surface, wl_fixed_t x, wl_fixed_t y, bool entering);

    wl_seat* seat_;
    bool hideCursor_;
    wl_keyboard* keyboard_ = nullptr;
    wl_pointer* pointer_ = nullptr;
    std::optional<CursorPosition> origin_;  // of the surface the pointer is on
    bool pointerSeen_ = false;
    bool keyboardGone_ = false;
    wl_surface* keyboardLeftFrom_ = nullptr;  // the surface the keyboard last left
    bool keyboardReturned_ = false;
    bool capabilitiesSeen_ = false;  // those the seat had at the start are known
    bool keyboardCameLate_ = false;  // and the keyboard was not among them
};
