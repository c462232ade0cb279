#pragma once

// The Win32 dialog functions the configuration dialog uses. On Windows they come from the system;
// on Linux platform/linux/dialog shows the dialog templates of the saver's resource script with
// GTK 3.

#include "platform/win32_types.h"

#ifndef _WIN32
using DLGPROC = BOOL(CALLBACK*)(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// A resource identifier in the place of a resource name.
inline LPSTR MAKEINTRESOURCEA(int id) {
    return reinterpret_cast<LPSTR>(static_cast<UINT_PTR>(static_cast<WORD>(id)));
}

inline constexpr WORD LOWORD(UINT_PTR value) {
    return static_cast<WORD>(value & 0xFFFF);
}
inline constexpr WORD HIWORD(UINT_PTR value) {
    return static_cast<WORD>((value >> 16) & 0xFFFF);
}
inline constexpr WPARAM MAKEWPARAM(WORD low, WORD high) {
    return static_cast<WPARAM>(static_cast<DWORD>(low) | static_cast<DWORD>(high) << 16);
}

inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;

// Notification codes in the high word of a WM_COMMAND's wParam.
inline constexpr WORD BN_CLICKED = 0;
inline constexpr WORD EN_CHANGE = 0x0300;

inline constexpr UINT BST_UNCHECKED = 0;
inline constexpr UINT BST_CHECKED = 1;

// Window and control styles of dialog templates.
inline constexpr DWORD WS_POPUP = 0x80000000;
inline constexpr DWORD WS_CHILD = 0x40000000;
inline constexpr DWORD WS_VISIBLE = 0x10000000;
inline constexpr DWORD WS_DISABLED = 0x08000000;
inline constexpr DWORD WS_CLIPSIBLINGS = 0x04000000;
inline constexpr DWORD WS_CAPTION = 0x00C00000;
inline constexpr DWORD WS_BORDER = 0x00800000;
inline constexpr DWORD WS_SYSMENU = 0x00080000;
inline constexpr DWORD WS_GROUP = 0x00020000;
inline constexpr DWORD WS_TABSTOP = 0x00010000;
inline constexpr DWORD DS_SETFONT = 0x40;
inline constexpr DWORD DS_MODALFRAME = 0x80;
inline constexpr DWORD SS_LEFT = 0x0;
inline constexpr DWORD SS_CENTER = 0x1;
inline constexpr DWORD SS_RIGHT = 0x2;
inline constexpr DWORD ES_LEFT = 0x0;
inline constexpr DWORD ES_AUTOHSCROLL = 0x80;
inline constexpr DWORD ES_NUMBER = 0x2000;
inline constexpr DWORD BS_PUSHBUTTON = 0x0;
inline constexpr DWORD BS_DEFPUSHBUTTON = 0x1;
inline constexpr DWORD BS_AUTOCHECKBOX = 0x3;
inline constexpr DWORD BS_TYPEMASK = 0xF;

// Shows the dialog template `templateName` (a MAKEINTRESOURCEA identifier) modally and returns
// the result given to EndDialog, or -1 when the dialog cannot be shown (no display, no such
// template; the reason goes to stderr). The dialog procedure gets WM_INITDIALOG with `initParam`
// and WM_COMMAND (identifier | notification code << 16) for clicks, edits, Enter, Escape and the
// close box. `owner` is not used: the window is placed on the screen by the template position.
INT_PTR DialogBoxParamA(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC procedure,
                        LPARAM initParam);
BOOL EndDialog(HWND dialog, INT_PTR result);

// The control's text, copied as GetWindowTextA copies it; 0 and an empty buffer for a missing
// control.
UINT GetDlgItemTextA(HWND dialog, int id, LPSTR buffer, int size);
// Shows `value` in the field, as a signed number when `isSigned`. A missing control is ignored.
BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned);
BOOL CheckDlgButton(HWND dialog, int id, UINT check);
UINT IsDlgButtonChecked(HWND dialog, int id);

// A dialog's controls are windows of their own, in template order: GW_CHILD of the dialog is
// its first control and GW_HWNDNEXT steps to the next; null after the last.
inline constexpr UINT GW_HWNDNEXT = 2;
inline constexpr UINT GW_CHILD = 5;
HWND GetWindow(HWND window, UINT relation);
int GetDlgCtrlID(HWND control);
// A control's text, copied as LoadStringA copies a string; 0 for no control.
int GetWindowTextA(HWND control, LPSTR buffer, int size);

// Only WM_NEXTDLGCTL to a dialog with lParam TRUE is handled: it gives the focus to the control
// wParam, an edit field's text then selected. Every other message returns 0.
inline constexpr UINT WM_NEXTDLGCTL = 0x0028;
LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// A field's or label's text.
BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text);

// Controls of the saver's own window classes. A class registered before the dialog opens
// stands for a control the template names by its class: the dialog gives it a window (on
// Linux a GTK drawing area whose device context draws into an offscreen OpenGL context, see
// platform/linux/dialog/dialog_pane.h) and sends its procedure WM_CREATE, WM_SIZE, WM_TIMER
// and, as the dialog closes, WM_DESTROY.
using WNDPROC = LRESULT(CALLBACK*)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
inline constexpr UINT CS_OWNDC = 0x0020;
struct WNDCLASSA {
    UINT style;
    WNDPROC lpfnWndProc;
    HINSTANCE hInstance;
    LPCSTR lpszClassName;
};
// Returns 0 when the class has no name or procedure, or its name is taken.
WORD RegisterClassA(const WNDCLASSA* windowClass);
LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The dialog a control of a registered class is in; null for any other window.
HWND GetParent(HWND window);
// Whether the control of a registered class, or the dialog, is shown on the screen now.
BOOL IsWindowVisible(HWND window);
// Whether the dialog is minimised.
BOOL IsIconic(HWND window);

// Message box buttons, icons and default button, and the buttons a box returns.
inline constexpr UINT MB_OK = 0x0;
inline constexpr UINT MB_YESNOCANCEL = 0x3;
inline constexpr UINT MB_ICONERROR = 0x10;
inline constexpr UINT MB_ICONWARNING = 0x30;
inline constexpr UINT MB_DEFBUTTON2 = 0x100;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// Shows `text` in a modal message box titled `caption` with the buttons and the icon `type`
// names (OK, or Yes, No and Cancel; Enter presses the default one, the first unless
// MB_DEFBUTTON2), owned by the dialog `owner` (kept above it, and the dialog takes no input
// meanwhile), and returns the button pressed once it is closed: closing the box is Cancel, or
// OK for a box with OK alone. 0 when `owner` is no open dialog (the text then goes to stderr).
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);

// Shows the dialog's window now, as the dialog manager would once WM_INITDIALOG returns; only
// SW_SHOWNORMAL is handled.
inline constexpr int SW_SHOWNORMAL = 1;
BOOL ShowWindow(HWND window, int command);

// Copies string resource `id` into `buffer` (at most size - 1 characters and a terminating
// zero) and returns the number of characters copied; 0 when there is no such string.
int LoadStringA(HINSTANCE instance, UINT id, LPSTR buffer, int size);
#endif
