/*
 * Packs mouse positions into message parameters and decides from a message, the policy and the
 * starting position whether the saver should end. The functions keep no state, so the caller
 * supplies the same start for the whole run.
 */
#include "platform/linux/host/input_policy.h"

#include <cstdint>
#include <cstdlib>

LPARAM positionParam(int x, int y) {
    const auto low = static_cast<std::uint16_t>(x);
    const auto high = static_cast<std::uint16_t>(y);
    return static_cast<LPARAM>((static_cast<std::uint32_t>(high) << 16) | low);
}

CursorPosition positionOf(LPARAM lParam) {
    const auto bits = static_cast<std::uint32_t>(lParam);
    // The signed 16-bit casts bring negative coordinates back: (-1, 2) packs to 0x0002FFFF and
    // unpacks to (-1, 2).
    return {static_cast<std::int16_t>(bits & 0xFFFF), static_cast<std::int16_t>(bits >> 16)};
}

bool inputEndsSaver(InputPolicy policy, UINT message, LPARAM lParam, CursorPosition start) {
    if (policy == InputPolicy::IgnoreInput)
        return false;
    if (message == WM_KEYDOWN)
        return true;
    // CloseOnKey stops here, because its key press was answered above.
    if (policy != InputPolicy::CloseOnAnyInput)
        return false;
    switch (message) {
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN:
        case WM_MOUSEWHEEL:
        case WM_XBUTTONDOWN:
            return true;
        case WM_MOUSEMOVE: {
            const CursorPosition now = positionOf(lParam);
            // The limit itself still counts as jitter: from x 100, a move to 104 is ignored and
            // one to 105 ends the saver.
            return std::abs(now.x - start.x) > cursorJitterPixels ||
                   std::abs(now.y - start.y) > cursorJitterPixels;
        }
        default:
            return false;
    }
}
