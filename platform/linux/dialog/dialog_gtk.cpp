// The Win32 dialog manager on GTK 3: a dialog template becomes a fixed-layout window with one
// widget per control, placed at its dialog-unit rectangle, and the dialog procedure gets the
// messages Windows would send it.

#include "platform/linux/dialog/dialog_gtk.h"

#include "platform/linux/dialog/dialog_pane.h"
#include "platform/tooltips.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// The address of an item serves as its control's window handle, so a dialog's items must not be
// added to, removed or reordered once its procedure can ask for handles; createWindow fills the
// list before that. The control points into the dialog template.
struct DialogItem {
    const DialogControl* control;
    GtkWidget* widget;
};

// One dialog between the start and the return of DialogBoxParamA, which owns it. Its address is
// the HWND the procedure receives. EndDialog sets ended and result; loop is null until
// WM_INITDIALOG has been handled.
struct Dialog {
    const DialogTemplate* dialogTemplate = nullptr;
    DLGPROC procedure = nullptr;
    GtkWidget* window = nullptr;
    std::vector<DialogItem> items;  // template order
    bool ended = false;
    INT_PTR result = 0;
    GMainLoop* loop = nullptr;
    bool settingCheck = false;                       // CheckDlgButton sends no notification
    std::vector<std::unique_ptr<PaneWindow>> panes;  // controls of registered classes
};

// The open dialogs; a handle is valid only while its dialog is in here.
std::vector<Dialog*> openDialogs;

HWND handleOf(Dialog* dialog) {
    return reinterpret_cast<HWND>(dialog);
}

// Only compares the address and never follows it, so null or a control's handle gives null.
Dialog* dialogOf(HWND handle) {
    const auto found =
        std::find(openDialogs.begin(), openDialogs.end(), reinterpret_cast<Dialog*>(handle));
    return found == openDialogs.end() ? nullptr : *found;
}

HWND handleOf(DialogItem& item) {
    return reinterpret_cast<HWND>(&item);
}

// The control with this handle: its dialog and its place in template order.
struct ControlAt {
    Dialog* dialog = nullptr;
    std::size_t index = 0;
};

// Searches every open dialog by address, so a control handle is enough without its dialog. A
// dialog's own handle finds nothing.
std::optional<ControlAt> controlOf(HWND handle) {
    for (Dialog* dialog : openDialogs)
        for (std::size_t i = 0; i < dialog->items.size(); ++i)
            if (handleOf(dialog->items[i]) == handle)
                return ControlAt{dialog, i};
    return std::nullopt;
}

// Where controls share an id, the first in template order is found; the others can be reached only
// through GetWindow.
DialogItem* itemOf(HWND handle, int id) {
    Dialog* dialog = dialogOf(handle);
    if (!dialog)
        return nullptr;
    for (DialogItem& item : dialog->items)
        if (item.control->id == id)
            return &item;
    return nullptr;
}

// Windows compares window class names without regard to case, and so does this.
bool isClass(const DialogControl& control, const char* name) {
    return g_ascii_strcasecmp(control.className.c_str(), name) == 0;
}

// The button type is a number in the low four bits, not a flag: BS_PUSHBUTTON is 0, so it can only
// be recognised after masking off styles such as WS_TABSTOP.
bool isPushButton(const DialogControl& control) {
    const DWORD type = control.style & BS_TYPEMASK;
    return isClass(control, "Button") && (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON);
}

// The user's font, from GTK's font setting (gtk-font-name), and the text scale: its size against
// GTK's own default of 10 points, times the screen's resolution against the 96 dots per inch
// Windows assumes for dialogs (Xft.dpi and GDK_DPI_SCALE change it). Before GTK is initialised,
// GTK's defaults.
struct UserFont {
    std::string family = "Sans";
    double textScale = 1;
};

UserFont userFont() {
    constexpr double gtkDefaultPoints = 10;
    constexpr double dialogDotsPerInch = 96;
    UserFont user;
    GtkSettings* settings = gtk_settings_get_default();
    if (!settings)
        return user;
    gchar* name = nullptr;
    // g_object_get hands over a copy of the string, which has to be freed here.
    g_object_get(settings, "gtk-font-name", &name, nullptr);
    PangoFontDescription* font = pango_font_description_from_string(name ? name : "");
    g_free(name);
    // The family name belongs to the font description, so it is copied before the description is
    // freed.
    if (const char* family = pango_font_description_get_family(font); family && *family)
        user.family = family;
    double points = pango_font_description_get_size(font) / double(PANGO_SCALE);
    // An absolute size is in pixels, which become points at 96 dots per inch: 20 pixels are 20 *
    // 72 / 96 = 15 points.
    if (pango_font_description_get_size_is_absolute(font))
        points = points * 72 / dialogDotsPerInch;
    pango_font_description_free(font);
    const double resolution = gdk_screen_get_resolution(gdk_screen_get_default());
    // A 12-point font at 120 dots per inch gives 1.2 * 1.25 = 1.5. GDK reports -1 for a resolution
    // that is not set; that, or a missing size, counts as 1.
    user.textScale = (points > 0 ? points / gtkDefaultPoints : 1) *
                     (resolution > 0 ? resolution / dialogDotsPerInch : 1);
    return user;
}

// Windows' "Helv" and its relatives stand for the system's dialog face: here the user's.
std::string fontFamily(const std::string& name) {
    for (const char* alias : {"Helv", "MS Sans Serif", "MS Shell Dlg", "MS Shell Dlg 2"})
        if (g_ascii_strcasecmp(name.c_str(), alias) == 0)
            return userFont().family;
    return name.empty() ? userFont().family : name;
}

// Points at the 96 dots per inch Windows assumes for dialogs, times the user's text scale,
// rounded as MulDiv rounds.
int fontPixelSize(const DialogTemplate& dialog) {
    // A template without a size gets 8 points: 8 * 96 / 72 = 10.67, so 11 pixels at text scale 1
    // and 16 at 1.5.
    const int points = dialog.fontPointSize > 0 ? dialog.fontPointSize : 8;
    return static_cast<int>(std::lround(points * 96.0 / 72.0 * userFont().textScale));
}

// The caller frees the result. The size is absolute because the pixels already include the
// screen's resolution, which Pango would apply again to a size in points.
PangoFontDescription* fontDescription(const DialogTemplate& dialog) {
    PangoFontDescription* font = pango_font_description_new();
    pango_font_description_set_family(font, fontFamily(dialog.fontName).c_str());
    pango_font_description_set_absolute_size(font, fontPixelSize(dialog) * PANGO_SCALE);
    return font;
}

// The product is formed in double, so it cannot overflow an int, and halves round away from zero.
int mulDiv(int value, int numerator, int denominator) {
    return static_cast<int>(std::lround(static_cast<double>(value) * numerator / denominator));
}

// Calls the procedure directly, so it may have ended the dialog by the time this returns. lParam
// is 0 where Windows passes the control's handle, and the id is cut to 16 bits.
void sendCommand(Dialog* dialog, int id, WORD notification) {
    dialog->procedure(handleOf(dialog), WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), notification),
                      0);
}

// The id of the default push button, as the dialog manager reports it.
int defaultButtonId(const Dialog& dialog) {
    for (const DialogItem& item : dialog.items)
        if (isClass(*item.control, "Button") &&
            (item.control->style & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
            return item.control->id;
    return IDOK;
}

// Asks the widget rather than the template whether it is shown and enabled, as both can change
// while the dialog is open.
bool isTabStop(const DialogItem& item) {
    return (item.control->style & WS_TABSTOP) && gtk_widget_get_visible(item.widget) &&
           gtk_widget_get_sensitive(item.widget);
}

// Moves the focus to the next (or previous) tab stop in template order, wrapping around.
void moveFocus(Dialog* dialog, bool forward) {
    const int count = static_cast<int>(dialog->items.size());
    GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(dialog->window));
    // Stays -1 when nothing has the focus or the focused widget is not in the list.
    int current = -1;
    for (int i = 0; i < count; ++i)
        if (dialog->items[i].widget == focus)
            current = i;
    for (int step = 1; step <= count; ++step) {
        // Without a current control the walk starts just outside the list, so its first step lands
        // on item 0 going forward or on the last going back. Count is added because % keeps the
        // sign in C++: of 5 controls, back from 0 gives -1, then 4. The last step returns to the
        // current control, so a lone tab stop keeps the focus.
        const int start = current < 0 ? (forward ? -1 : count) : current;
        const int i = ((start + (forward ? step : -step)) % count + count) % count;
        if (isTabStop(dialog->items[i])) {
            gtk_widget_grab_focus(dialog->items[i].widget);
            return;
        }
    }
}

// A focused check box gives false, so Enter there presses the default button.
bool focusIsPushButton(Dialog* dialog) {
    GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(dialog->window));
    for (const DialogItem& item : dialog->items)
        if (item.widget == focus)
            return isPushButton(*item.control);
    return false;
}

// Tab and Shift+Tab walk the tab stops; Enter presses the focused push button, or else the
// default one; Escape is Cancel.
gboolean onWindowKey(GtkWidget*, GdkEventKey* event, gpointer data) {
    // Runs before GTK's own handler, which would pass the key to the focused widget. TRUE ends the
    // handling here; FALSE lets it go on to GTK.
    auto* dialog = static_cast<Dialog*>(data);
    // Leaves out Caps Lock and Num Lock, which would otherwise look like held modifiers.
    const guint modifiers = event->state & gtk_accelerator_get_default_mod_mask();
    switch (event->keyval) {
        case GDK_KEY_Tab:
        case GDK_KEY_KP_Tab:
        case GDK_KEY_ISO_Left_Tab:
            // Tab with Ctrl or Alt is left to GTK.
            if (modifiers & ~GDK_SHIFT_MASK)
                return FALSE;
            // X commonly reports Shift+Tab as ISO_Left_Tab, so either that key or the Shift
            // modifier means backwards.
            moveFocus(dialog,
                      event->keyval != GDK_KEY_ISO_Left_Tab && !(modifiers & GDK_SHIFT_MASK));
            return TRUE;
        case GDK_KEY_Return:
        case GDK_KEY_KP_Enter:
        case GDK_KEY_ISO_Enter:
            // GTK then activates the focused button, and its clicked signal sends the command with
            // that button's id.
            if (focusIsPushButton(dialog))
                return FALSE;
            sendCommand(dialog, defaultButtonId(*dialog), BN_CLICKED);
            return TRUE;
        case GDK_KEY_Escape:
            sendCommand(dialog, IDCANCEL, BN_CLICKED);
            return TRUE;
        default:
            return FALSE;
    }
}

// The close box asks for Cancel; the window goes only when the procedure ends the dialog.
gboolean onDeleteEvent(GtkWidget*, GdkEvent*, gpointer data) {
    sendCommand(static_cast<Dialog*>(data), IDCANCEL, BN_CLICKED);
    // TRUE keeps GTK from destroying the window, which DialogBoxParamA still uses and destroys
    // itself.
    return TRUE;
}

// The name under which a field's balloon hangs on its widget, so that it is built once and found
// again for hiding and by numberFieldBalloon.
constexpr const char* balloonKey = "glowmites-balloon";

// The balloon Windows shows beside a number field that refuses a character: a popover that
// leaves the focus in the field.
GtkWidget* balloonFor(GtkWidget* field) {
    if (auto* balloon = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(field), balloonKey)))
        return balloon;
    GtkWidget* balloon = gtk_popover_new(field);
    // A modal popover would take the input away from the field.
    gtk_popover_set_modal(GTK_POPOVER(balloon), FALSE);
    gtk_popover_set_position(GTK_POPOVER(balloon), GTK_POS_BOTTOM);
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 2);
    gtk_container_set_border_width(GTK_CONTAINER(box), 4);
    GtkWidget* title = gtk_label_new(nullptr);
    gtk_label_set_markup(GTK_LABEL(title), "<b>Unacceptable Character</b>");
    gtk_label_set_xalign(GTK_LABEL(title), 0);
    GtkWidget* text = gtk_label_new("You can only type a number here.");
    gtk_label_set_xalign(GTK_LABEL(text), 0);
    gtk_container_add(GTK_CONTAINER(box), title);
    gtk_container_add(GTK_CONTAINER(box), text);
    // Shows only the contents; the popover itself stays hidden until onNumberFieldKey shows it.
    gtk_widget_show_all(box);
    gtk_container_add(GTK_CONTAINER(balloon), box);
    g_object_set_data(G_OBJECT(field), balloonKey, balloon);
    return balloon;
}

void hideBalloon(GtkWidget* field) {
    if (auto* balloon = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(field), balloonKey)))
        gtk_widget_hide(balloon);
}

// ES_NUMBER: a typed character other than a digit is refused with a bell and a balloon that
// says why, as Windows does; the next key or leaving the field takes the balloon away.
// Shortcuts (Ctrl+V) and pasted text are not filtered, as on Windows.
gboolean onNumberFieldKey(GtkWidget* widget, GdkEventKey* event, gpointer) {
    hideBalloon(widget);
    if (event->state & (GDK_CONTROL_MASK | GDK_MOD1_MASK))
        return FALSE;
    // Keys without a character, such as the arrows, give 0 and pass on to the field, as
    // unprintable characters do, so editing and moving still work.
    const gunichar c = gdk_keyval_to_unicode(event->keyval);
    if (c == 0 || !g_unichar_isprint(c) || g_unichar_isdigit(c))
        return FALSE;
    gtk_widget_error_bell(widget);
    gtk_widget_show(balloonFor(widget));
    return TRUE;
}

gboolean onNumberFieldFocusOut(GtkWidget* widget, GdkEvent*, gpointer) {
    hideBalloon(widget);
    // The entry's own handler must still learn that the focus has left.
    return FALSE;
}

// The data of one signal connection: made in connect and deleted by freeNotification when GTK
// drops the connection, at the latest with the widget. Both pointers have to outlive the widget,
// so DialogBoxParamA destroys the window before its Dialog goes.
struct Notification {
    Dialog* dialog;
    const DialogControl* control;
};

void onButtonClicked(GtkButton*, gpointer data) {
    const auto* n = static_cast<Notification*>(data);
    // GTK emits clicked when code changes a check box too. CheckDlgButton raises settingCheck
    // around its change, so that only the user's clicks reach the procedure.
    if (!n->dialog->settingCheck)
        sendCommand(n->dialog, n->control->id, BN_CLICKED);
}

// Text set by code arrives here as well: a SetDlgItemInt that changes a field calls the procedure
// with EN_CHANGE before it returns, also during WM_INITDIALOG. A procedure that writes to a field
// while handling EN_CHANGE is therefore entered again.
void onEditChanged(GtkEditable*, gpointer data) {
    const auto* n = static_cast<Notification*>(data);
    sendCommand(n->dialog, n->control->id, EN_CHANGE);
}

void freeNotification(gpointer data, GClosure*) {
    delete static_cast<Notification*>(data);
}

void connect(GtkWidget* widget, const char* signal, GCallback callback, Dialog* dialog,
             const DialogControl& control) {
    g_signal_connect_data(widget, signal, callback, new Notification{dialog, &control},
                          freeNotification, GConnectFlags{});
}

// Builds the widget for a standard control and turns its style bits into GTK properties;
// createWindow adds size, place and visibility. Null means a class or button type that has no
// widget here, and makes the whole dialog fail.
GtkWidget* createWidget(Dialog* dialog, const DialogControl& control) {
    GtkWidget* widget = nullptr;
    if (isClass(control, "Static")) {
        widget = gtk_label_new(control.text.c_str());
        // The alignment is a number in the low two bits, so it is masked out and compared as a
        // whole.
        const DWORD align = control.style & 0x3;
        gtk_label_set_xalign(GTK_LABEL(widget), align == SS_CENTER  ? 0.5f
                                                : align == SS_RIGHT ? 1.0f
                                                                    : 0.0f);
        gtk_label_set_yalign(GTK_LABEL(widget), 0.0f);
        gtk_label_set_justify(GTK_LABEL(widget), align == SS_CENTER  ? GTK_JUSTIFY_CENTER
                                                 : align == SS_RIGHT ? GTK_JUSTIFY_RIGHT
                                                                     : GTK_JUSTIFY_LEFT);
        gtk_label_set_line_wrap(GTK_LABEL(widget), TRUE);
    } else if (isClass(control, "Edit")) {
        widget = gtk_entry_new();
        gtk_entry_set_text(GTK_ENTRY(widget), control.text.c_str());
        // A size request can only raise a widget's minimum width, and an entry by default asks for
        // more than a narrow field has. One character lets the template's width decide.
        gtk_entry_set_width_chars(GTK_ENTRY(widget), 1);
        gtk_entry_set_has_frame(GTK_ENTRY(widget), (control.style & WS_BORDER) != 0);
        if (control.style & ES_NUMBER) {
            g_signal_connect(widget, "key-press-event", G_CALLBACK(onNumberFieldKey), nullptr);
            g_signal_connect(widget, "focus-out-event", G_CALLBACK(onNumberFieldFocusOut), nullptr);
        }
        // Connected after the template's text is set, so that the first text sends no EN_CHANGE.
        connect(widget, "changed", G_CALLBACK(onEditChanged), dialog, control);
    } else if (isClass(control, "Button")) {
        const DWORD type = control.style & BS_TYPEMASK;
        if (type == BS_AUTOCHECKBOX) {
            widget = gtk_check_button_new_with_label(control.text.c_str());
        } else if (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON) {
            widget = gtk_button_new_with_label(control.text.c_str());
            // A click leaves the focus where it was, so Enter afterwards still means OK.
            gtk_widget_set_focus_on_click(widget, FALSE);
            // gtk_window_set_default accepts only a widget that can be the default.
            gtk_widget_set_can_default(widget, TRUE);
        } else {
            return nullptr;
        }
        connect(widget, "clicked", G_CALLBACK(onButtonClicked), dialog, control);
    } else {
        return nullptr;
    }
    // Without WS_TABSTOP a control cannot take the focus at all, not even by a click.
    gtk_widget_set_can_focus(widget, (control.style & WS_TABSTOP) != 0);
    gtk_widget_set_sensitive(widget, (control.style & WS_DISABLED) == 0);
    return widget;
}

// Compact widgets in the template's font, so each control keeps its rectangle.
void installStyle(const DialogTemplate& dialogTemplate) {
    // One provider serves the whole process. Each dialog loads its rules into it anew, so they
    // replace the former ones instead of piling up on the screen.
    static GtkCssProvider* provider = nullptr;
    if (!provider) {
        provider = gtk_css_provider_new();
        gtk_style_context_add_provider_for_screen(gdk_screen_get_default(),
                                                  GTK_STYLE_PROVIDER(provider),
                                                  GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    }
    // Each rule is limited to the class createWindow puts on its window, so message boxes keep the
    // user's theme.
    const std::string css =
        "window.win32-dialog, window.win32-dialog * { font-family: \"" +
        fontFamily(dialogTemplate.fontName) +
        "\"; font-size: " + std::to_string(fontPixelSize(dialogTemplate)) +
        "px; }\n"
        "window.win32-dialog entry { min-height: 0; padding: 0 2px; }\n"
        "window.win32-dialog button { min-height: 0; min-width: 0; padding: 0 4px; }\n"
        "window.win32-dialog checkbutton { min-height: 0; padding: 0; }\n";
    gtk_css_provider_load_from_data(provider, css.c_str(), -1, nullptr);
}

// Fills items and panes in template order. When a control has no widget it returns false with the
// window already stored in the dialog, so the caller can destroy it. The window is not shown here.
bool createWindow(Dialog* dialog) {
    const DialogTemplate& t = *dialog->dialogTemplate;
    const DialogBaseUnits units = dialogBaseUnits(t);
    installStyle(t);

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    dialog->window = window;
    gtk_style_context_add_class(gtk_widget_get_style_context(window), "win32-dialog");
    gtk_window_set_title(GTK_WINDOW(window), t.caption.c_str());
    gtk_window_set_modal(GTK_WINDOW(window), TRUE);
    gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
    gtk_window_set_type_hint(GTK_WINDOW(window), GDK_WINDOW_TYPE_HINT_DIALOG);
    // WS_CAPTION is two bits and contains WS_BORDER, so both must be set: a template with
    // WS_BORDER alone gets no title bar.
    gtk_window_set_decorated(GTK_WINDOW(window), (t.style & WS_CAPTION) == WS_CAPTION);
    gtk_window_set_deletable(GTK_WINDOW(window), (t.style & WS_SYSMENU) != 0);
    const GdkRectangle frame = dialogUnitsToPixels(units, t.x, t.y, t.width, t.height);
    gtk_window_move(GTK_WINDOW(window), frame.x, frame.y);

    GtkWidget* fixed = gtk_fixed_new();
    gtk_widget_set_size_request(fixed, frame.width, frame.height);
    gtk_container_add(GTK_CONTAINER(window), fixed);
    for (const DialogControl& control : t.controls) {
        const GdkRectangle r =
            dialogUnitsToPixels(units, control.x, control.y, control.width, control.height);
        GtkWidget* widget = nullptr;
        // Registered classes are looked up first; what is left goes to createWidget. Each pane is
        // held by pointer, so its address stays the same while the list grows.
        if (const WNDPROC procedure = registeredClassProcedure(control)) {
            dialog->panes.push_back(
                std::make_unique<PaneWindow>(handleOf(dialog), procedure, r.width, r.height));
            widget = dialog->panes.back()->widget();
        } else {
            widget = createWidget(dialog, control);
        }
        if (!widget) {
            std::fprintf(stderr,
                         "glowmites: dialog %d: control %d has the unsupported class \"%s\"\n",
                         t.id, control.id, control.className.c_str());
            return false;
        }
        // A GtkFixed gives each child the size it asks for, so this request sets the size of the
        // control's rectangle.
        gtk_widget_set_size_request(widget, r.width, r.height);
        gtk_fixed_put(GTK_FIXED(fixed), widget, r.x, r.y);
        gtk_widget_set_visible(widget, (control.style & WS_VISIBLE) != 0);
        dialog->items.push_back({&control, widget});
        if (isPushButton(control) && (control.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
            gtk_window_set_default(GTK_WINDOW(window), widget);
    }
    // gtk_widget_show_all would also bring up the controls whose template leaves out WS_VISIBLE.
    gtk_widget_show(fixed);
    g_signal_connect(window, "key-press-event", G_CALLBACK(onWindowKey), dialog);
    g_signal_connect(window, "delete-event", G_CALLBACK(onDeleteEvent), dialog);
    return true;
}

const DialogTemplate* findTemplate(LPCSTR name) {
    // The pointer is read as a number and never followed: MAKEINTRESOURCEA puts a 16-bit id in its
    // place, and higher bits mean a real string.
    const auto value = reinterpret_cast<UINT_PTR>(name);
    if (value >> 16 != 0)
        return nullptr;  // only numeric identifiers name our templates
    for (const DialogTemplate& t : saverResources().dialogs)
        if (t.id == static_cast<int>(value))
            return &t;
    return nullptr;
}

// The button test covers check boxes too, as they derive from GtkButton. Any other widget, such as
// a pane, gives an empty text.
std::string controlText(const DialogItem& item) {
    if (GTK_IS_ENTRY(item.widget))
        return gtk_entry_get_text(GTK_ENTRY(item.widget));
    if (GTK_IS_LABEL(item.widget))
        return gtk_label_get_text(GTK_LABEL(item.widget));
    if (GTK_IS_BUTTON(item.widget))
        return gtk_button_get_label(GTK_BUTTON(item.widget));
    return {};
}

void setControlText(const DialogItem& item, const std::string& text) {
    if (GTK_IS_ENTRY(item.widget)) {
        gtk_entry_set_text(GTK_ENTRY(item.widget), text.c_str());
    } else if (GTK_IS_LABEL(item.widget)) {
        gtk_label_set_text(GTK_LABEL(item.widget), text.c_str());
    } else if (GTK_IS_BUTTON(item.widget)) {
        gtk_button_set_label(GTK_BUTTON(item.widget), text.c_str());
    }
}

}  // namespace

// Measures the template's font as Windows does: x is the average width of the 52 letters and y the
// height of a line. A dialog unit is a quarter of x across and an eighth of y down. The font has
// the same pixel size as the one in installStyle, so the rectangles fit the text.
DialogBaseUnits dialogBaseUnits(const DialogTemplate& dialog) {
    PangoFontMap* fontMap = pango_cairo_font_map_get_default();
    PangoContext* context = pango_font_map_create_context(fontMap);
    PangoFontDescription* font = fontDescription(dialog);
    PangoLayout* layout = pango_layout_new(context);
    pango_layout_set_font_description(layout, font);
    pango_layout_set_text(layout, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", -1);
    int width = 0;
    pango_layout_get_pixel_size(layout, &width, nullptr);
    PangoFontMetrics* metrics = pango_context_get_metrics(context, font, nullptr);
    const int height = PANGO_PIXELS(pango_font_metrics_get_ascent(metrics) +
                                    pango_font_metrics_get_descent(metrics));
    pango_font_metrics_unref(metrics);
    g_object_unref(layout);
    pango_font_description_free(font);
    g_object_unref(context);
    // width / 26 is twice the average width, and adding 1 before halving rounds it: 364 pixels
    // give 14, then 7; 390 give 15, then 8 for an average of 7.5.
    return {(width / 26 + 1) / 2, height};
}

// Rounds both edges and takes the size as their difference, so controls that touch in the template
// touch on the screen. With units.x of 7, x = 2 and width = 1 run from 4 to 5. Rounding the width
// of 1.75 by itself would give 2 and overlap a control at x = 3, which starts at 5.
GdkRectangle dialogUnitsToPixels(DialogBaseUnits units, int x, int y, int width, int height) {
    const int left = mulDiv(x, units.x, 4);
    const int top = mulDiv(y, units.y, 8);
    return {left, top, mulDiv(x + width, units.x, 4) - left, mulDiv(y + height, units.y, 8) - top};
}

GtkWidget* dialogWindowWidget(HWND handle) {
    Dialog* dialog = dialogOf(handle);
    return dialog ? dialog->window : nullptr;
}

// Finds the pane by its widget, so a standard control gives null. The pointer is good until
// DialogBoxParamA clears the panes as the dialog closes.
PaneWindow* dialogPaneWindow(HWND handle, int id) {
    Dialog* dialog = dialogOf(handle);
    GtkWidget* widget = dialogItemWidget(handle, id);
    if (!dialog || !widget)
        return nullptr;
    for (const std::unique_ptr<PaneWindow>& pane : dialog->panes)
        if (pane->widget() == widget)
            return pane.get();
    return nullptr;
}

// Null until the field has refused its first character.
GtkWidget* numberFieldBalloon(GtkWidget* field) {
    return static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(field), balloonKey));
}

GtkWidget* dialogItemWidget(HWND handle, int id) {
    DialogItem* item = itemOf(handle, id);
    return item ? item->widget : nullptr;
}

// Takes a dialog through its whole life: template, window, WM_INITDIALOG, a main loop that runs
// until EndDialog, then the tear-down. It blocks the caller meanwhile, and the window and its
// widgets are gone when it returns.
INT_PTR DialogBoxParamA(HINSTANCE, LPCSTR templateName, HWND, DLGPROC procedure, LPARAM initParam) {
    const DialogTemplate* dialogTemplate = findTemplate(templateName);
    if (!dialogTemplate || !procedure) {
        std::fprintf(stderr, "glowmites: cannot show dialog %lu: %s.\n",
                     static_cast<unsigned long>(reinterpret_cast<UINT_PTR>(templateName)),
                     dialogTemplate ? "no dialog procedure" : "there is no such template");
        return -1;
    }
    // Unlike gtk_init, this returns when no display can be opened instead of ending the process.
    if (!gtk_init_check(nullptr, nullptr)) {
        std::fprintf(stderr,
                     "glowmites: cannot open the X display to show the settings dialog; "
                     "is DISPLAY set?\n");
        return -1;
    }
    auto dialog = std::make_unique<Dialog>();
    dialog->dialogTemplate = dialogTemplate;
    dialog->procedure = procedure;
    // Listed before the window is built, because dialogOf accepts only listed dialogs and the
    // panes receive the handle while the window is being built.
    openDialogs.push_back(dialog.get());
    // Remains the answer when createWindow fails.
    INT_PTR result = -1;
    if (createWindow(dialog.get())) {
        // Comes once every control is in items, so a pane's procedure can ask for any of them, and
        // ahead of WM_INITDIALOG.
        for (const std::unique_ptr<PaneWindow>& pane : dialog->panes)
            pane->create();
        // A nonzero answer asks for the default focus, the first tab stop; zero means that the
        // procedure has set the focus itself.
        if (procedure(handleOf(dialog.get()), WM_INITDIALOG, 0, initParam)) {
            for (const DialogItem& item : dialog->items) {
                if (isTabStop(item)) {
                    gtk_widget_grab_focus(item.widget);
                    break;
                }
            }
        }
        if (!dialog->ended && (dialogTemplate->style & WS_VISIBLE)) {
            gtk_window_present(GTK_WINDOW(dialog->window));
        }
        // The procedure may have ended the dialog during WM_INITDIALOG. The loop must not start
        // then, as nothing would be left to quit it.
        if (!dialog->ended) {
            // Each dialog runs a loop of its own, so ending one opened from another leaves the
            // outer one running.
            dialog->loop = g_main_loop_new(nullptr, FALSE);
            g_main_loop_run(dialog->loop);
            g_main_loop_unref(dialog->loop);
        }
        result = dialog->result;
    }
    // The panes go first, while the handle is still valid and the window exists for their closing
    // messages. The dialog is unlisted before its window is destroyed, so calls with its handle
    // during the destruction find nothing. The Dialog itself lives until the return, as the signal
    // handlers hold its address.
    dialog->panes.clear();
    openDialogs.erase(std::find(openDialogs.begin(), openDialogs.end(), dialog.get()));
    gtk_widget_destroy(dialog->window);
    // Lets GTK finish taking the window off the screen, as no loop may run after this call.
    while (gtk_events_pending())
        gtk_main_iteration_do(FALSE);
    return result;
}

// Only records the result, stops the loop and hides the window. DialogBoxParamA destroys it after
// the procedure has returned, so the procedure may still read its controls. A second call while
// the dialog is open replaces the result.
BOOL EndDialog(HWND handle, INT_PTR result) {
    Dialog* dialog = dialogOf(handle);
    if (!dialog)
        return FALSE;
    dialog->ended = true;
    dialog->result = result;
    // There is no loop yet during WM_INITDIALOG; ended alone then keeps DialogBoxParamA from
    // starting one.
    if (dialog->loop)
        g_main_loop_quit(dialog->loop);
    gtk_widget_hide(dialog->window);
    return TRUE;
}

namespace {

struct MessageButton {
    const char* label;
    int id;
};

// The low four bits name the set of buttons; any set but MB_YESNOCANCEL gets OK alone. The
// underscore marks the letter that works with Alt.
std::vector<MessageButton> messageButtons(UINT type) {
    if ((type & 0xF) == MB_YESNOCANCEL)
        return {{"_Yes", IDYES}, {"_No", IDNO}, {"_Cancel", IDCANCEL}};
    return {{"_OK", IDOK}};
}

// The icon Windows draws beside the text; GTK 3's message boxes show none of their own.
const char* messageIconName(UINT type) {
    // Compared as a whole number, since MB_ICONWARNING (0x30) contains the bit of MB_ICONERROR
    // (0x10).
    switch (type & 0xF0) {
        case MB_ICONERROR:
            return "dialog-error";
        case MB_ICONWARNING:
            return "dialog-warning";
        default:
            return "dialog-information";
    }
}

}  // namespace

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    Dialog* dialog = dialogOf(owner);
    if (!dialog) {
        std::fprintf(stderr, "glowmites: %s\n", text);
        return 0;
    }
    const UINT icon = type & 0xF0;
    const GtkMessageType kind = icon == MB_ICONERROR     ? GTK_MESSAGE_ERROR
                                : icon == MB_ICONWARNING ? GTK_MESSAGE_WARNING
                                                         : GTK_MESSAGE_INFO;
    // The text is passed as an argument to "%s", so a percent sign in it appears as it is.
    GtkWidget* box =
        gtk_message_dialog_new(GTK_WINDOW(dialog->window),
                               GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                               kind, GTK_BUTTONS_NONE, "%s", text);
    gtk_window_set_title(GTK_WINDOW(box), caption ? caption : "Error");
    gtk_window_set_position(GTK_WINDOW(box), GTK_WIN_POS_CENTER_ON_PARENT);
    // The icon goes before the text, in the row that holds the text's area.
    GtkWidget* image = gtk_image_new_from_icon_name(messageIconName(type), GTK_ICON_SIZE_DIALOG);
    gtk_widget_set_valign(image, GTK_ALIGN_START);
    GtkWidget* row =
        gtk_widget_get_parent(gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(box)));
    gtk_box_pack_start(GTK_BOX(row), image, FALSE, FALSE, 0);
    gtk_box_reorder_child(GTK_BOX(row), image, 0);
    gtk_widget_show(image);
    const std::vector<MessageButton> buttons = messageButtons(type);
    for (const MessageButton& button : buttons)
        gtk_dialog_add_button(GTK_DIALOG(box), button.label, button.id);
    // MB_DEFBUTTON2 with Yes, No and Cancel makes No the default; with OK alone the flag changes
    // nothing.
    const std::size_t defaultButton = (type & MB_DEFBUTTON2) && buttons.size() > 1 ? 1 : 0;
    gtk_dialog_set_default_response(GTK_DIALOG(box), buttons[defaultButton].id);
    const int response = gtk_dialog_run(GTK_DIALOG(box));
    gtk_widget_destroy(box);
    // GTK reports a closed box by a negative number, which cannot equal a button's positive id, so
    // that case falls through to Cancel or OK.
    for (const MessageButton& button : buttons)
        if (response == button.id)
            return button.id;
    return buttons.size() > 1 ? IDCANCEL : IDOK;
}

void setControlTooltip(HWND dialog, int id, const std::string& text) {
    if (const DialogItem* item = itemOf(dialog, id))
        gtk_widget_set_tooltip_text(item->widget, text.c_str());
}

BOOL ShowWindow(HWND window, int command) {
    Dialog* dialog = dialogOf(window);
    if (!dialog || command != SW_SHOWNORMAL)
        return FALSE;
    gtk_window_present(GTK_WINDOW(dialog->window));
    return TRUE;
}

BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned) {
    const DialogItem* item = itemOf(dialog, id);
    if (!item)
        return FALSE;
    // The cast gives a negative number its sign back: 4294967295 shows as -1 when signed.
    setControlText(
        *item, isSigned ? std::to_string(static_cast<std::int32_t>(value)) : std::to_string(value));
    return TRUE;
}

BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text) {
    const DialogItem* item = itemOf(dialog, id);
    if (!item || !text)
        return FALSE;
    setControlText(*item, text);
    return TRUE;
}

BOOL CheckDlgButton(HWND handle, int id, UINT check) {
    const DialogItem* item = itemOf(handle, id);
    // A push button is no toggle button in GTK, so its id is refused here like a missing one.
    if (!item || !GTK_IS_TOGGLE_BUTTON(item->widget))
        return FALSE;
    Dialog* dialog = dialogOf(handle);
    // The clicked signal is emitted inside the call below, so the flag has to be up only that
    // long.
    dialog->settingCheck = true;
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(item->widget), check == BST_CHECKED);
    dialog->settingCheck = false;
    return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
    const DialogItem* item = itemOf(dialog, id);
    if (!item || !GTK_IS_TOGGLE_BUTTON(item->widget))
        return BST_UNCHECKED;
    return gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(item->widget)) ? BST_CHECKED
                                                                         : BST_UNCHECKED;
}

// GW_CHILD takes a dialog's handle and GW_HWNDNEXT a control's. A caller walks the controls by
// asking for the child once and then for the next until null, which also comes for an empty dialog
// or an unknown handle.
HWND GetWindow(HWND window, UINT relation) {
    if (relation == GW_CHILD) {
        Dialog* dialog = dialogOf(window);
        return dialog && !dialog->items.empty() ? handleOf(dialog->items.front()) : nullptr;
    }
    const std::optional<ControlAt> at = controlOf(window);
    if (!at)
        return nullptr;
    std::vector<DialogItem>& items = at->dialog->items;
    if (relation == GW_HWNDNEXT)
        return at->index + 1 < items.size() ? handleOf(items[at->index + 1]) : nullptr;
    return nullptr;
}

int GetDlgCtrlID(HWND control) {
    const std::optional<ControlAt> at = controlOf(control);
    return at ? at->dialog->items[at->index].control->id : 0;
}

namespace {

// The size includes the terminating zero: "1234" into a buffer of 4 leaves "123" and returns 3. A
// missing control counts as empty text, so the buffer is still terminated; without a buffer or
// with a size below 1 nothing is written.
int copyText(const DialogItem* item, LPSTR buffer, int size) {
    if (!buffer || size <= 0)
        return 0;
    const std::string text = item ? controlText(*item) : std::string();
    const std::size_t copied = std::min(text.size(), static_cast<std::size_t>(size - 1));
    text.copy(buffer, copied);
    buffer[copied] = '\0';
    return static_cast<int>(copied);
}

}  // namespace

int GetWindowTextA(HWND window, LPSTR buffer, int size) {
    const std::optional<ControlAt> at = controlOf(window);
    return copyText(at ? &at->dialog->items[at->index] : nullptr, buffer, size);
}

UINT GetDlgItemTextA(HWND dialog, int id, LPSTR buffer, int size) {
    return static_cast<UINT>(copyText(itemOf(dialog, id), buffer, size));
}

LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Dialog* dialog = dialogOf(window);
    if (!dialog || message != WM_NEXTDLGCTL || !lParam)
        return 0;
    // wParam must be the handle of a control in this same dialog; one of another dialog is
    // ignored.
    const std::optional<ControlAt> at = controlOf(reinterpret_cast<HWND>(wParam));
    if (!at || at->dialog != dialog)
        return 0;
    GtkWidget* widget = dialog->items[at->index].widget;
    gtk_widget_grab_focus(widget);
    // Selected after the focus has moved, since taking the focus can itself change an entry's
    // selection. An end of -1 means the end of the text.
    if (GTK_IS_ENTRY(widget))
        gtk_editable_select_region(GTK_EDITABLE(widget), 0, -1);
    return 0;
}
