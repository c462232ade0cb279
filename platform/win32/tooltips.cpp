/*
 * Gives a dialog's controls their tooltips through one tooltip window per dialog, which the first
 * call creates and later calls find again as a window property.
 */
#include "platform/tooltips.h"

#include <commctrl.h>
#include <windows.h>

namespace {

constexpr const char* tooltipProperty = "GlowmitesTooltips";

// The dialog's tooltip control, made on first use; it goes with the dialog.
HWND tooltipsOf(HWND dialog) {
    if (auto* tips = static_cast<HWND>(GetPropA(dialog, tooltipProperty)))
        return tips;
    const INITCOMMONCONTROLSEX classes{sizeof(INITCOMMONCONTROLSEX), ICC_WIN95_CLASSES};
    InitCommonControlsEx(&classes);
    HWND tips = CreateWindowExA(0, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP,
                                CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, dialog,
                                nullptr, GetModuleHandleA(nullptr), nullptr);
    // A failed creation leaves no property behind, so the next call tries again.
    if (tips)
        SetPropA(dialog, tooltipProperty, tips);
    return tips;
}

}  // namespace

void setControlTooltip(HWND dialog, int id, const std::string& text) {
    HWND control = GetDlgItem(dialog, id);
    HWND tips = control ? tooltipsOf(dialog) : nullptr;
    if (!tips)
        return;
    TOOLINFOA tool{};
    tool.cbSize = sizeof tool;
    // TTF_IDISHWND makes uId the control's window handle instead of its id; with TTF_SUBCLASS the
    // tooltip window picks up the control's mouse messages itself, so nothing has to relay them.
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = dialog;
    tool.uId = reinterpret_cast<UINT_PTR>(control);
    tool.lpszText = const_cast<char*>(text.c_str());  // the control keeps a copy
    SendMessageA(tips, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
}
