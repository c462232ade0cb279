/*
 * Runs a test's scenario inside the modal settings dialog: on WM_INITDIALOG the procedure queues
 * it as an idle callback, so it runs from the main loop while runDialog still waits in
 * DialogBoxParamA.
 */
#include "support/dialog_run.h"

#include "platform/linux/dialog/dialog_gtk.h"

#include <gtest/gtest.h>

#include "saver/resource.h"

namespace {

struct Session {
    // Borrowed from runDialog's parameter, which outlives the modal call.
    Scenario* scenario;
    HWND dialog;
};

gboolean runScenario(gpointer data) {
    auto* session = static_cast<Session*>(data);
    (*session->scenario)(session->dialog);
    if (GtkWidget* window = dialogWindowWidget(session->dialog);
        window && gtk_widget_get_visible(window)) {
        ADD_FAILURE() << "the scenario left the dialog open";
        // Without this, runDialog would go on waiting for a dialog nobody closes.
        EndDialog(session->dialog, -2);
    }
    delete session;
    // One run only, as the session is already deleted.
    return G_SOURCE_REMOVE;
}

// The saver's dialog procedure, which also starts the scenario after WM_INITDIALOG.
BOOL CALLBACK testProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    const BOOL handled = ScreenSaverConfigureDialog(dialog, message, wParam, lParam);
    if (message == WM_INITDIALOG)
        g_idle_add(runScenario, new Session{reinterpret_cast<Scenario*>(lParam), dialog});
    return handled;
}

}  // namespace

INT_PTR runDialog(Scenario scenario) {
    // Static, so the classes are registered once per process however many dialogs run.
    static const BOOL registered = RegisterDialogClasses(hMainInstance);
    EXPECT_TRUE(registered);
    return DialogBoxParamA(hMainInstance, MAKEINTRESOURCEA(IDD_CONFIGURE), nullptr, testProcedure,
                           reinterpret_cast<LPARAM>(&scenario));
}
