#pragma once

// What the GTK dialog manager shows, for code that needs to look past the Win32 names: the
// conversion of dialog units to pixels and the widgets of an open dialog.

// Before GTK: GLib's TRUE and FALSE macros would otherwise rename our constants.
#include "platform/dialog.h"
#include "platform/linux/dialog/dialog_template.h"

#include <gtk/gtk.h>

// Pixels per 4 horizontal and per 8 vertical dialog units: the average character width and
// the height of the template's font, as Windows measures them. The font follows the user's:
// a template's "MS Shell Dlg" or "Helv" is the face of GTK's font setting, and its size grows
// with the user's text scale (that setting's size against GTK's default of 10 points, and the
// screen's resolution, which GDK_DPI_SCALE multiplies), so the whole dialog grows with it.
struct DialogBaseUnits {
    int x = 0;
    int y = 0;
};
DialogBaseUnits dialogBaseUnits(const DialogTemplate& dialog);

// A rectangle in dialog units as pixels, corner by corner as Windows maps it.
GdkRectangle dialogUnitsToPixels(DialogBaseUnits units, int x, int y, int width, int height);

// The dialog's window and the widget of its control `id`; nullptr when there is none.
GtkWidget* dialogWindowWidget(HWND dialog);
GtkWidget* dialogItemWidget(HWND dialog, int id);
// The window of control `id` when it is of a registered class
// (platform/linux/dialog/dialog_pane.h); nullptr when it is not.
class PaneWindow;
PaneWindow* dialogPaneWindow(HWND dialog, int id);
// The balloon an ES_NUMBER field shows when it refuses a typed character; nullptr until then.
GtkWidget* numberFieldBalloon(GtkWidget* field);
