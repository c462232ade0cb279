// Measures the labels of a saver's settings dialog as Windows lays it out: loads dialog 2003
// from the saver's resources, creates it with the system's dialog manager and, for every
// static control, prints the extent of its text in the dialog's font beside the control's
// client rectangle.
//
//   dialog_labels SAVER   one line per static control, in template order:
//                         "label LEFT TOP RIGHT BOTTOM TEXT_WIDTH TEXT_HEIGHT CLIENT_WIDTH
//                         CLIENT_HEIGHT TEXT", the rectangle in the dialog's client pixels;
//                         then one line "field LEFT TOP RIGHT BOTTOM ID" per edit field

#include <windows.h>

#include <cstdio>

namespace {

constexpr int settingsDialogId = 2003;

INT_PTR CALLBACK quietDialog(HWND, UINT message, WPARAM, LPARAM) {
    return message == WM_INITDIALOG;
}

bool isClass(HWND control, const char* name) {
    char className[32] = "";
    GetClassNameA(control, className, sizeof className);
    return lstrcmpiA(className, name) == 0;
}

RECT rectangleInDialog(HWND dialog, HWND control) {
    RECT r;
    GetWindowRect(control, &r);
    MapWindowPoints(HWND_DESKTOP, dialog, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

void printLabel(HWND dialog, HWND control) {
    char text[256] = "";
    GetWindowTextA(control, text, sizeof text);
    HDC dc = GetDC(control);
    const auto font = reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0));
    const HGDIOBJ previous = SelectObject(dc, font ? font : GetStockObject(SYSTEM_FONT));
    SIZE extent{};
    GetTextExtentPoint32A(dc, text, lstrlenA(text), &extent);
    SelectObject(dc, previous);
    ReleaseDC(control, dc);
    RECT client;
    GetClientRect(control, &client);
    const RECT r = rectangleInDialog(dialog, control);
    std::printf("label %ld %ld %ld %ld %ld %ld %ld %ld %s\n", r.left, r.top, r.right, r.bottom,
                extent.cx, extent.cy, client.right, client.bottom, text);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: dialog_labels SAVER\n");
        return 2;
    }
    // The saver's preview pane is a class of its own; a plain window stands in for it here.
    WNDCLASSA pane{};
    pane.lpfnWndProc = DefWindowProcA;
    pane.hInstance = GetModuleHandleA(nullptr);
    pane.lpszClassName = "GlowmitesPreview";
    RegisterClassA(&pane);
    HMODULE saver = LoadLibraryExA(argv[1], nullptr, LOAD_LIBRARY_AS_DATAFILE);
    HRSRC resource =
        saver ? FindResourceA(saver, MAKEINTRESOURCEA(settingsDialogId), MAKEINTRESOURCEA(5))
              : nullptr;  // 5: RT_DIALOG
    HGLOBAL loaded = resource ? LoadResource(saver, resource) : nullptr;
    const auto* dialogTemplate = loaded ? static_cast<DLGTEMPLATE*>(LockResource(loaded)) : nullptr;
    HWND dialog = dialogTemplate
                      ? CreateDialogIndirectParamA(GetModuleHandleA(nullptr), dialogTemplate,
                                                   nullptr, quietDialog, 0)
                      : nullptr;
    if (!dialog) {
        std::fprintf(stderr, "dialog_labels: cannot create dialog %d of %s (error %lu)\n",
                     settingsDialogId, argv[1], GetLastError());
        return 1;
    }
    for (HWND control = GetWindow(dialog, GW_CHILD); control;
         control = GetWindow(control, GW_HWNDNEXT)) {
        if (isClass(control, "Static")) {
            printLabel(dialog, control);
        } else if (isClass(control, "Edit")) {
            const RECT r = rectangleInDialog(dialog, control);
            std::printf("field %ld %ld %ld %ld %d\n", r.left, r.top, r.right, r.bottom,
                        GetDlgCtrlID(control));
        }
    }
    std::fflush(stdout);
    DestroyWindow(dialog);
    return 0;
}
