#pragma once

// The window, timer, device-context, pixel-format and WGL functions the saver window uses. On
// Windows they are the system's own; on Linux platform/linux provides them over Xlib and GLX, for
// the one saver window the screen-saver library creates.

#include "platform/win32_types.h"

#ifndef _WIN32

struct PIXELFORMATDESCRIPTOR {
    WORD nSize;
    WORD nVersion;
    DWORD dwFlags;
    BYTE iPixelType;
    BYTE cColorBits;
    BYTE cRedBits;
    BYTE cRedShift;
    BYTE cGreenBits;
    BYTE cGreenShift;
    BYTE cBlueBits;
    BYTE cBlueShift;
    BYTE cAlphaBits;
    BYTE cAlphaShift;
    BYTE cAccumBits;
    BYTE cAccumRedBits;
    BYTE cAccumGreenBits;
    BYTE cAccumBlueBits;
    BYTE cAccumAlphaBits;
    BYTE cDepthBits;
    BYTE cStencilBits;
    BYTE cAuxBuffers;
    BYTE iLayerType;
    BYTE bReserved;
    DWORD dwLayerMask;
    DWORD dwVisibleMask;
    DWORD dwDamageMask;
};
static_assert(sizeof(PIXELFORMATDESCRIPTOR) == 40);

inline constexpr DWORD PFD_DOUBLEBUFFER = 0x00000001;
inline constexpr DWORD PFD_SUPPORT_OPENGL = 0x00000020;
inline constexpr DWORD PFD_DEPTH_DONTCARE = 0x20000000;
inline constexpr BYTE PFD_TYPE_RGBA = 0;

using TIMERPROC = void (*)(HWND, UINT, UINT_PTR, DWORD);

// Timer periods are brought into this range, as on Windows.
inline constexpr UINT USER_TIMER_MINIMUM = 0x0000000A;
inline constexpr UINT USER_TIMER_MAXIMUM = 0x7FFFFFFF;

BOOL GetClientRect(HWND window, LPRECT rect);

// A periodic timer: WM_TIMER with wParam `id` at fixed times `period` ms apart; ticks that come
// due while the program is busy merge into one message. Setting an existing id restarts it.
// Only message timers are supported: a non-null `callback` fails (returns 0).
UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT period, TIMERPROC callback);
BOOL KillTimer(HWND window, UINT_PTR id);

HDC GetDC(HWND window);
int ReleaseDC(HWND window, HDC dc);

// Pixel formats are numbered from 1; 0 means none fits. Only formats of the window's own
// visual can be chosen, since an X window's visual is fixed when it is created.
int ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* descriptor);
BOOL SetPixelFormat(HDC dc, int format, const PIXELFORMATDESCRIPTOR* descriptor);
BOOL SwapBuffers(HDC dc);

HGLRC wglCreateContext(HDC dc);
// wglMakeCurrent(nullptr, nullptr) releases the current context.
BOOL wglMakeCurrent(HDC dc, HGLRC context);
BOOL wglDeleteContext(HGLRC context);

#endif
