// The configuration dialog in this process: the real GTK dialog on a private X server, driven
// through its widgets and through real key presses from xdotool.

#include "platform/linux/dialog/dialog_gtk.h"

#include <gtest/gtest.h>

// After gtest: Xlib's None macro would rename one of gtest's types.
#include <gdk/gdkx.h>

#include <sys/stat.h>
#include <chrono>
#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/linux/command_line/command_line.h"
#include "platform/linux/registry/registry_overlay.h"
#include "platform/linux/xscreensaver/settings_sync.h"
#include "platform/screensaver.h"
#include "saver/config_dialog.h"
#include "saver/field_number.h"
#include "saver/resource.h"
#include "saver/settings.h"
#include "support/child_process.h"
#include "support/dialog_display.h"
#include "support/dialog_run.h"
#include "support/full_filesystem.h"
#include "support/temp_config.h"
#include "support/xml_elements.h"
#include "world/world.h"

namespace {

// Lets GTK handle everything the X server has sent so far.
void pumpEvents() {
    // One round is not enough: handlers run by the inner loop may send requests of their own, and
    // the events these cause arrive only after another sync. gdk_display_sync waits until the
    // server has handled what was sent, so its replies are queued before the loop drains them
    // without blocking.
    for (int round = 0; round < 2; ++round) {
        gdk_display_sync(gdk_display_get_default());
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
    }
}

// Runs xdotool with these arguments and then lets GTK handle what it caused, so a caller can check
// the widgets on its next line. The events travel through the X server, so without the pump the
// dialog would not have seen the keys yet.
void xdotool(const std::vector<std::string>& args) {
    std::vector<std::string> command{"xdotool"};
    command.insert(command.end(), args.begin(), args.end());
    // ASSERT returns from this helper alone: the caller's next lines still run, with the failure
    // recorded and no events pumped.
    ASSERT_EQ(runCommand(command), 0) << "xdotool " << args.front() << " failed";
    pumpEvents();
}

// Gives the dialog the keyboard, as a window manager does when it is shown.
void focusDialog(HWND dialog) {
    GtkWidget* window = dialogWindowWidget(dialog);
    // One deadline covers both waits below, so together they are meant to take ten seconds, not
    // ten each. The iterations pass TRUE and sleep until a source is ready instead of spinning.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!gtk_widget_get_mapped(window) && std::chrono::steady_clock::now() < deadline)
        g_main_context_iteration(nullptr, TRUE);
    // The X window exists once the widget is realized, so its id can be asked for only after the
    // wait for mapping. xdotool addresses windows by this id.
    const auto id = GDK_WINDOW_XID(gtk_widget_get_window(window));
    xdotool({"windowfocus", "--sync", std::to_string(id)});
    // xdotool's --sync waits for the X server's focus to change, but GTK learns of it from an
    // event. Key presses sent before GTK has handled that event could miss the focused field.
    while (!gtk_window_has_toplevel_focus(GTK_WINDOW(window)) &&
           std::chrono::steady_clock::now() < deadline)
        g_main_context_iteration(nullptr, TRUE);
    ASSERT_TRUE(gtk_window_has_toplevel_focus(GTK_WINDOW(window)));
}

// The item must be a GTK entry. The text is copied into the result, since the pointer GTK returns
// belongs to the entry and is good only until its text changes.
std::string fieldText(HWND dialog, int id) {
    return gtk_entry_get_text(GTK_ENTRY(dialogItemWidget(dialog, id)));
}

// Sets the text directly, not by key presses, so it can put in what typing would be refused, such
// as "7x" or "30abc". Tests of the typing filter go through xdotool instead.
void setFieldText(HWND dialog, int id, const char* text) {
    gtk_entry_set_text(GTK_ENTRY(dialogItemWidget(dialog, id)), text);
}

// Emits the button's click in this process, with no pointer or focus involved. A GTK check box is
// a button too, so the same call toggles one.
void click(HWND dialog, int id) {
    gtk_button_clicked(GTK_BUTTON(dialogItemWidget(dialog, id)));
}

// Compares the focused widget with the widget of each control in the template, as GTK knows
// nothing of dialog identifiers. Controls with IDC_STATIC are passed over because that identifier
// does not tell one from another. The result is 0 when no identified control has the focus.
int focusedId(HWND dialog) {
    GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(dialogWindowWidget(dialog)));
    for (const DialogControl& control : saverResources().dialogs.front().controls)
        if (control.id != IDC_STATIC && dialogItemWidget(dialog, control.id) == focus)
            return control.id;
    return 0;
}

// Finds the setting by its field's identifier. An identifier no setting has throws, so a mistaken
// row in a test's table ends that test instead of comparing some other value. Weights are kept in
// their own tables and are read with weightOf.
const SettingValue& settingShownIn(int id) {
    for (const SettingValue& value : settingValues)
        if (value.dialogId == id)
            return value;
    throw std::logic_error("no setting is shown in field " + std::to_string(id));
}

double weightOf(const WeightedTable& table, int key) {
    return table.entries().at(key).weight;
}

// A message box as the user saw it: its text, its icon and whether the dialog it belongs to
// was on the screen beneath it.
struct ShownBox {
    std::string text;
    std::string icon;  // the icon's name, empty for none
    bool overTheDialog = false;
};

// The name of the first icon among `widget` and what it holds.
std::string iconIn(GtkWidget* widget) {
    if (GTK_IS_IMAGE(widget)) {
        // The name stays null for an image that was not made from a named icon, and the result is
        // then empty. GTK owns the string, which is copied on return.
        const gchar* name = nullptr;
        gtk_image_get_icon_name(GTK_IMAGE(widget), &name, nullptr);
        return name ? name : "";
    }
    std::string found;
    // Searches depth first and stops at the first icon with a name, so an image without one does
    // not end the search.
    if (GTK_IS_CONTAINER(widget)) {
        GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
        for (GList* child = children; child && found.empty(); child = child->next)
            found = iconIn(GTK_WIDGET(child->data));
        // Frees the list's links only; the widgets still belong to the container.
        g_list_free(children);
    }
    return found;
}

// Closes every message box the dialog shows, as a user would: finds its window by its title,
// the saver's name, gives it the keyboard and presses `keys` (Enter: the default button). Keeps
// what each showed, in order.
class MessageBoxCloser {
  public:
    explicit MessageBoxCloser(std::vector<std::string> keys = {"Return"}) : keys_(std::move(keys)) {
        // The timer fires from whichever main loop is running, so poll can act while a test is
        // still inside the click that opened the box. It holds `this`, so the object must not be
        // copied or moved, and a test creates it before runDialog to catch a box shown at opening.
        source_ = g_timeout_add(50, poll, this);
    }
    // poll never ends its own timer, so the source is still there to remove. Left in place, it
    // would call back into a destroyed object.
    ~MessageBoxCloser() { g_source_remove(source_); }
    std::vector<std::string> texts() const {
        std::vector<std::string> texts;
        for (const ShownBox& box : boxes_)
            texts.push_back(box.text);
        return texts;
    }
    const std::vector<ShownBox>& boxes() const { return boxes_; }

  private:
    // One tick: looks for a box, records it, then answers it. With no box on the screen the search
    // exits with a nonzero status and the next tick tries again. GLib does not re-enter a timer's
    // callback while it runs, so the events pumped inside xdotool() cannot start a second poll
    // within this one.
    static gboolean poll(gpointer data) {
        auto* closer = static_cast<MessageBoxCloser*>(data);
        // The pattern is anchored at both ends, as the dialog's own title, "Glowmites Screen
        // Saver", begins with the same word. Without the $ the keys could go to the dialog itself.
        ChildProcess search({"xdotool", "search", "--onlyvisible", "--name", "^Glowmites$"});
        if (search.waitForExit(std::chrono::seconds(10)) != 0)
            return G_SOURCE_CONTINUE;
        const std::string found = search.output();
        // The search prints one window id to a line, and the first is taken; if another box is up
        // as well, a later tick finds it.
        const std::string window = found.substr(0, found.find('\n'));
        // The box is recorded before any key is sent, because the keys close it and its widgets go
        // with it.
        closer->boxes_.push_back(shownBox(std::stoul(window)));
        xdotool({"windowfocus", "--sync", window});
        // All the keys go into one command and are pressed in order: {"shift+Tab", "Return"}
        // becomes "xdotool key shift+Tab Return", which steps back from the default button and
        // presses the one before it.
        std::vector<std::string> press{"key"};
        press.insert(press.end(), closer->keys_.begin(), closer->keys_.end());
        xdotool(press);
        return G_SOURCE_CONTINUE;
    }

    // The message box with this X window.
    static ShownBox shownBox(unsigned long xid) {
        // Starts as a text that says no box matched, so a window that is not one of this process's
        // message boxes shows up in a failed comparison with its id.
        ShownBox shown{"(no message box with window " + std::to_string(xid) + ")", "", false};
        GList* windows = gtk_window_list_toplevels();
        for (GList* w = windows; w; w = w->next) {
            GtkWidget* widget = GTK_WIDGET(w->data);
            // A toplevel that is not realized has no X window, so that is tested before its id is
            // taken. The id ties the window xdotool found to the widget whose text can be read.
            if (GTK_IS_MESSAGE_DIALOG(widget) && gtk_widget_get_window(widget) &&
                GDK_WINDOW_XID(gtk_widget_get_window(widget)) == xid) {
                gchar* text = nullptr;
                // g_object_get hands out a copy of the string, which has to be freed here.
                g_object_get(widget, "text", &text, nullptr);
                shown.text = text ? text : "";
                g_free(text);
                shown.icon = iconIn(widget);
                // A box with no owner counts as not over the dialog, the same as one whose owner
                // is not mapped yet.
                GtkWindow* owner = gtk_window_get_transient_for(GTK_WINDOW(widget));
                shown.overTheDialog = owner && gtk_widget_get_mapped(GTK_WIDGET(owner));
            }
        }
        g_list_free(windows);
        return shown;
    }

    std::vector<std::string> keys_;
    guint source_;
    std::vector<ShownBox> boxes_;
};

// gtest makes a new fixture object for each test, so each has its own `home`. The settings,
// however, are globals of this one process and would carry over from test to test, which is why
// SetUp resets them.
class ConfigDialog : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        setenv("NO_AT_BRIDGE", "1", 1);  // no accessibility bus on the private server
        sharedXServer();
    }

    void SetUp() override { startFresh(); }

    // Resets memory only: what was stored under `home` stays, and that is what lets a test play
    // the part of a later run. It is static and also called within tests, between the cases of a
    // table.
    static void startFresh() {
        world.reset();
        fps = defaultFps;
    }

    // Tells whether values written to the registry can be read back in this build. Tests use it to
    // check what happens in memory either way and to skip only the part that needs the store.
    bool storeWorks() const { return registryKeepsValues(home.registryFile()); }

    // The state a later configuration or saver run starts from.
    static void reload() {
        // The reset has to come first. A value that was never stored would otherwise still be in
        // memory from before, and the test would take it for one that was read back.
        startFresh();
        loadSettings();
    }

    TempConfigHome home;
};

TEST_F(ConfigDialog, ShowsTheDefaultsWhenNothingIsStored) {
    // The texts are in the fields' own units, not the settings': 15 for IDC_FSIZE stands for 1.5
    // and 60 for IDC_TAIL_OPAQ for 0.6.
    const std::vector<std::pair<int, const char*>> shown = {
        {IDC_FPS, "20"},
        {IDC_FAST_FORWARD, "1"},
        {IDC_MINBAITS, "2"},
        {IDC_MAXBAITS, "5"},
        {IDC_MINMITES, "100"},
        {IDC_MAXMITES, "175"},
        {IDC_FSIZE, "15"},
        {IDC_FSPEED, "100"},
        {IDC_FACCEL, "300"},
        {IDC_BSPEED, "50"},
        {IDC_BACCEL, "600"},
        {IDC_HUE_RATE, "15"},
        {IDC_GLOW_FACTOR, "20"},
        {IDC_TAIL_LENGTH, "22"},
        {IDC_TAIL_WIDTH, "25"},
        {IDC_WIND_SPEED, "30"},
        {IDC_TAIL_OPAQ, "60"},
        // Each weight field shows the weight of the mode its label names: keys 1 to 7.
        {IDC_WEIGHT_NORMAL, "20"},
        {IDC_WEIGHT_BREATHER, "10"},
        {IDC_WEIGHT_LOOP, "10"},
        {IDC_WEIGHT_PSYCHEDELIC, "10"},
        {IDC_WEIGHT_GLOW, "15"},
        {IDC_WEIGHT_HYPER, "10"},
        {IDC_WEIGHT_FADED, "10"},
        {IDC_WEIGHT_ALL_SWARM, "5"},
        {IDC_WEIGHT_KILL, "10"},
        {IDC_WEIGHT_CREATE, "10"},
        {IDC_WEIGHT_WIND, "10"},
        {IDC_WEIGHT_MATRIX, "10"},
        {IDC_WEIGHT_SPLIT, "10"},
        {IDC_WEIGHT_MERGE, "10"},
    };
    // The callback is given the open dialog and closes it itself. runDialog then returns how it
    // was closed, 0 for Cancel here and 1 where a test presses OK.
    const INT_PTR result = runDialog([&](HWND dialog) {
        for (const auto& [id, text] : shown)
            EXPECT_EQ(fieldText(dialog, id), text) << "field " << id;
        EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_DRAW_BAIT), BST_UNCHECKED);
        EXPECT_EQ(focusedId(dialog), IDC_FPS);
        EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(dialogWindowWidget(dialog))),
                     "Glowmites Screen Saver");
        click(dialog, IDCANCEL);
    });
    EXPECT_EQ(result, 0);
    // MessageBoxCloser's search pattern spells this name out, so the two have to change together.
    EXPECT_STREQ(szAppName, "Glowmites");
}

TEST_F(ConfigDialog, OkStoresWhatTheFieldsShow) {
    struct Case {
        int id;
        const char* typed;
        double value;          // the value OK sets
        const char* reopened;  // what the field shows in the next run
        // A function, not a value, because the setting is read twice: after OK and again after a
        // reload.
        std::function<double()> current;
    };
    auto setting = [](int id) {
        // The identifier is captured by value, since the outer parameter is gone by the time the
        // function is called. world.settings is read at each call, so the result follows a reset
        // or a reload.
        return [id] { return settingAsDouble(settingShownIn(id), world.settings); };
    };
    // The scaled fields are divided on OK: 35 becomes 3.5 in tenths and 45 becomes 0.45 in
    // hundredths. 29 tests the way back: in double arithmetic 0.29 * 100 is 28.999999999999996, so
    // a conversion that cut instead of rounding would reopen as 28. " 100 " shows that blanks are
    // accepted and not kept.
    const std::vector<Case> cases = {
        {IDC_FSIZE, "35", 3.5, "35", setting(IDC_FSIZE)},
        {IDC_TAIL_OPAQ, "45", 0.45, "45", setting(IDC_TAIL_OPAQ)},
        {IDC_TAIL_OPAQ, "29", 0.29, "29", setting(IDC_TAIL_OPAQ)},
        {IDC_FPS, " 100 ", 100, "100", setting(IDC_FPS)},
        {IDC_MAXMITES, "5000", 5000, "5000", setting(IDC_MAXMITES)},
        {IDC_MINMITES, "175", 175, "175", setting(IDC_MINMITES)},  // as many as the most
        {IDC_HUE_RATE, "0", 0, "0", setting(IDC_HUE_RATE)},
        {IDC_WIND_SPEED, "7", 0.7, "7", setting(IDC_WIND_SPEED)},
        {IDC_WEIGHT_FADED, "4", 4, "4", [] { return weightOf(world.baitModeWeights, 7); }},
        {IDC_WEIGHT_ALL_SWARM, "0", 0, "0", [] { return weightOf(world.majorModeWeights, 1); }},
    };
    const bool store = storeWorks();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("field ") + std::to_string(c.id) + " typed \"" + c.typed + "\"");
        startFresh();
        EXPECT_EQ(runDialog([&](HWND dialog) {
                      setFieldText(dialog, c.id, c.typed);
                      click(dialog, IDOK);
                  }),
                  1);
        // What OK left in memory is checked first, as this holds even in a build without a working
        // store.
        EXPECT_DOUBLE_EQ(c.current(), c.value);
        if (!store)
            continue;
        reload();
        EXPECT_DOUBLE_EQ(c.current(), c.value);
        // Memory goes back to the defaults before the dialog opens again, so the text it shows can
        // only have come from the store.
        startFresh();
        runDialog([&](HWND dialog) {
            EXPECT_EQ(fieldText(dialog, c.id), c.reopened);
            click(dialog, IDCANCEL);
        });
    }
    // The skip waits until the loop is over, so the in-memory checks have run for each case before
    // the test is reported as skipped.
    if (!store)
        GTEST_SKIP() << "this build's registry does not keep values yet";
}

TEST_F(ConfigDialog, CheckBoxSetsDrawBait) {
    EXPECT_EQ(runDialog([](HWND dialog) {
                  click(dialog, IDC_DRAW_BAIT);
                  click(dialog, IDOK);
              }),
              1);
    // The box starts unchecked by default, so a single click leaves it checked.
    EXPECT_TRUE(world.settings.draw_bait);
}

TEST_F(ConfigDialog, OkWithTheDefaultsKeepsEveryWeight) {
    // Both arrays are indexed by mode key, 0 to 7. Key 0 has no field in the dialog, so its weight
    // of 10 has to come through OK without being read from anywhere.
    const double bait[] = {10, 20, 10, 10, 10, 15, 10, 10};
    const double major[] = {10, 5, 10, 10, 10, 10, 10, 10};
    runDialog([](HWND dialog) { click(dialog, IDOK); });
    for (int key = 0; key < modeKeyCount; ++key) {
        EXPECT_EQ(weightOf(world.baitModeWeights, key), bait[key]) << "bait mode " << key;
        EXPECT_EQ(weightOf(world.majorModeWeights, key), major[key]) << "major mode " << key;
    }
    // The totals are checked apart from the entries, as a table could hold the right weights
    // beside a stale sum: 20 + 15 + 6 * 10 = 95, and 5 + 7 * 10 = 75.
    EXPECT_EQ(world.baitModeWeights.total(), 95);
    EXPECT_EQ(world.majorModeWeights.total(), 75);
}

TEST_F(ConfigDialog, WeightFieldsEditTheModesTheirLabelsName) {
    if (!storeWorks())
        GTEST_SKIP() << "this build's registry does not keep values yet";
    for (int key = 0; key < modeKeyCount; ++key) {
        // Each weight is different, so a field tied to the neighbouring key or to the other table
        // shows a wrong number. With defaults, where most weights are 10, such a mix-up would
        // pass. The values reach 67 at most, within the 0 to 100 a weight field takes.
        world.baitModeWeights.setWeight(key, 40 + key);
        world.majorModeWeights.setWeight(key, 60 + key);
    }
    saveSettings();
    startFresh();
    runDialog([](HWND dialog) {
        // Relies on the seven identifiers of each group being consecutive. The first field belongs
        // to key 1, not 0, so k = 0 expects 41 and 61.
        for (int k = 0; k < 7; ++k) {
            EXPECT_EQ(fieldText(dialog, IDC_WEIGHT_NORMAL + k), std::to_string(41 + k));
            EXPECT_EQ(fieldText(dialog, IDC_WEIGHT_ALL_SWARM + k), std::to_string(61 + k));
        }
        click(dialog, IDOK);
    });
    reload();
    // The loop starts at key 0, which the dialog does not show: pressing OK must leave its 40 and
    // 60 in the store.
    for (int key = 0; key < modeKeyCount; ++key) {
        EXPECT_EQ(weightOf(world.baitModeWeights, key), 40 + key) << "bait mode " << key;
        EXPECT_EQ(weightOf(world.majorModeWeights, key), 60 + key) << "major mode " << key;
    }
}

TEST_F(ConfigDialog, RestoreDefaultsShowsTheDefaultsAndStoresNothing) {
    const bool store = storeWorks();
    // Values other than the defaults are stored first, so that the end of the test can tell a
    // store left alone (30 and 2.5) from one overwritten with the defaults.
    fps = 30;
    world.settings.fsize = 2.5;
    saveSettings();
    startFresh();
    const INT_PTR result = runDialog([&](HWND dialog) {
        EXPECT_EQ(fieldText(dialog, IDC_FPS), store ? "30" : "20");
        // An edit not yet confirmed: the button must replace what was typed as well as what was
        // loaded.
        setFieldText(dialog, IDC_WEIGHT_MERGE, "3");
        click(dialog, IDC_RESTORE_DEFAULTS);
        EXPECT_EQ(fieldText(dialog, IDC_FPS), "20");
        EXPECT_EQ(fieldText(dialog, IDC_FSIZE), "15");
        EXPECT_EQ(fieldText(dialog, IDC_WEIGHT_MERGE), "10");
        // The button resets the settings in memory too, not just the fields. The stored 30 is
        // untouched, and the reload at the end reads it back.
        EXPECT_EQ(fps, 20);
        EXPECT_TRUE(gtk_widget_get_visible(dialogWindowWidget(dialog)));
        click(dialog, IDCANCEL);
    });
    EXPECT_EQ(result, 0);
    if (!store)
        GTEST_SKIP() << "this build's registry does not keep values yet";
    reload();
    EXPECT_EQ(fps, 30);
    EXPECT_EQ(world.settings.fsize, 2.5);
}

TEST_F(ConfigDialog, CommandsWithANotificationCodeAreIgnored) {
    const INT_PTR result = runDialog([](HWND dialog) {
        // Makes each of the three commands visible if it were obeyed: OK would set 3.5, Restore
        // Defaults would put 15 back in the field, and Cancel would close the dialog.
        setFieldText(dialog, IDC_FSIZE, "35");
        for (const int id : {IDOK, IDCANCEL, IDC_RESTORE_DEFAULTS}) {
            // The low word of the parameter is the control and the high word the notification
            // code; a button's click has code 0. With a 1 there, the procedure must return FALSE,
            // for a message it did not handle.
            EXPECT_FALSE(ScreenSaverConfigureDialog(dialog, WM_COMMAND, MAKEWPARAM(id, 1), 0))
                << "command " << id;
        }
        EXPECT_EQ(fieldText(dialog, IDC_FSIZE), "35");
        EXPECT_EQ(world.settings.fsize, 1.5);
        EXPECT_TRUE(gtk_widget_get_visible(dialogWindowWidget(dialog)));
        click(dialog, IDCANCEL);
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(world.settings.fsize, 1.5);
}

TEST_F(ConfigDialog, WaysToCloseTheDialog) {
    struct Case {
        const char* how;
        std::function<void(HWND)> close;
        INT_PTR result;
        bool applied;
    };
    // Makes a way to close the dialog out of a key name. The dialog is given the keyboard first,
    // since no window manager does that here and the key would otherwise go elsewhere.
    auto press = [](const char* key) {
        return [key](HWND dialog) {
            focusDialog(dialog);
            xdotool({"key", key});
        };
    };
    const std::vector<Case> cases = {
        {"Enter in a field", press("Return"), 1, true},
        {"Escape", press("Escape"), 0, false},
        {"the close box",
         [](HWND dialog) {
             // gtk_window_close only queues the request, so the main loop has to run before the
             // dialog reacts to it.
             gtk_window_close(GTK_WINDOW(dialogWindowWidget(dialog)));
             pumpEvents();
         },
         0, false},
        {"OK", [](HWND dialog) { click(dialog, IDOK); }, 1, true},
        {"Cancel", [](HWND dialog) { click(dialog, IDCANCEL); }, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        // An earlier case that ended with OK has stored 35, and the next dialog would load it. The
        // cases that cancel expect the default 1.5, so the file has to go each time.
        std::filesystem::remove(home.registryFile());
        startFresh();
        EXPECT_EQ(runDialog([&](HWND dialog) {
                      setFieldText(dialog, IDC_FSIZE, "35");
                      c.close(dialog);
                  }),
                  c.result);
        EXPECT_EQ(world.settings.fsize, c.applied ? 3.5 : 1.5);
    }
}

TEST_F(ConfigDialog, KeyboardFollowsTheTemplate) {
    // The order begins after IDC_FPS, which has the focus when the dialog opens, and ends with it,
    // so the last Tab also shows that the focus wraps round. It is not the order of a column:
    // IDC_MINMITES comes between IDC_MINBAITS and IDC_MAXBAITS.
    const std::vector<int> tabOrder = {IDC_FAST_FORWARD,
                                       IDC_MINBAITS,
                                       IDC_MINMITES,
                                       IDC_MAXBAITS,
                                       IDC_MAXMITES,
                                       IDC_DRAW_BAIT,
                                       IDC_FSIZE,
                                       IDC_FSPEED,
                                       IDC_FACCEL,
                                       IDC_BSPEED,
                                       IDC_BACCEL,
                                       IDC_HUE_RATE,
                                       IDC_GLOW_FACTOR,
                                       IDC_TAIL_LENGTH,
                                       IDC_TAIL_WIDTH,
                                       IDC_TAIL_OPAQ,
                                       IDC_WIND_SPEED,
                                       IDC_WEIGHT_NORMAL,
                                       IDC_WEIGHT_BREATHER,
                                       IDC_WEIGHT_LOOP,
                                       IDC_WEIGHT_PSYCHEDELIC,
                                       IDC_WEIGHT_GLOW,
                                       IDC_WEIGHT_HYPER,
                                       IDC_WEIGHT_FADED,
                                       IDC_WEIGHT_ALL_SWARM,
                                       IDC_WEIGHT_KILL,
                                       IDC_WEIGHT_CREATE,
                                       IDC_WEIGHT_WIND,
                                       IDC_WEIGHT_MATRIX,
                                       IDC_WEIGHT_SPLIT,
                                       IDC_WEIGHT_MERGE,
                                       IDOK,
                                       IDC_RESTORE_DEFAULTS,
                                       IDCANCEL,
                                       IDC_FPS};
    const INT_PTR result = runDialog([&](HWND dialog) {
        focusDialog(dialog);
        ASSERT_EQ(focusedId(dialog), IDC_FPS);
        // The field's text is selected on focus; typed non-digits are refused, and a balloon
        // says why until the next key.
        xdotool({"type", "--delay", "20", "4a"});
        GtkWidget* balloon = numberFieldBalloon(dialogItemWidget(dialog, IDC_FPS));
        ASSERT_NE(balloon, nullptr);
        EXPECT_TRUE(gtk_widget_get_visible(balloon));
        EXPECT_EQ(focusedId(dialog), IDC_FPS);
        // Of the keys 4, a, minus and 5 only the digits get in, so the field reads 45. The digit
        // comes last so that no refusal is left to explain and the balloon is gone.
        xdotool({"key", "minus", "5"});
        EXPECT_EQ(fieldText(dialog, IDC_FPS), "45");
        EXPECT_FALSE(gtk_widget_get_visible(balloon));
        // Pasted text is not filtered.
        gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), "7x", -1);
        // ctrl+a selects the 45, so the paste replaces it instead of being added to it.
        xdotool({"key", "ctrl+a", "ctrl+v"});
        EXPECT_EQ(fieldText(dialog, IDC_FPS), "7x");
        EXPECT_EQ(numberShown(dialog, IDC_FPS), std::nullopt);

        // The field still holds "7x" when the first Tab leaves it: a text that is no number does
        // not hold the focus. It would matter only at OK.
        for (const int id : tabOrder) {
            xdotool({"key", "Tab"});
            EXPECT_EQ(focusedId(dialog), id);
        }
        // The last Tab came back to IDC_FPS, the first in the order, so one step back has to wrap
        // to the last, Cancel.
        xdotool({"key", "shift+Tab"});
        EXPECT_EQ(focusedId(dialog), IDCANCEL);
        // Enter presses the focused push button, here Cancel.
        xdotool({"key", "Return"});
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(fps, 20);
}

// A field's text is read whole: a number with anything before or after it but blanks, or out of
// the field's range, is no number, whatever was typed or pasted.
TEST(FieldNumber, OnlyAWholeNumberInRangeIsAccepted) {
    struct Case {
        const char* text;
        std::optional<std::int32_t> read;
    };
    // The range goes below zero so that a minus sign can be tested on its own. Both ends, -10 and
    // 5000, are accepted, and the numbers one beyond them are not.
    const StoredRange range{-10, 5000};
    // Blanks are the space and the tab, so " 12\t" is read as 12 but "12\n" is refused. 4294967308
    // is 2^32 + 12: kept in 32 bits it would wrap to 12, which is in range, so the size has to be
    // checked before the value is narrowed.
    const std::vector<Case> cases = {
        {"", std::nullopt},
        {"  ", std::nullopt},
        {"abc", std::nullopt},
        {"12", 12},
        {" 12\t", 12},
        {"007", 7},
        {"-5", -5},
        {"-0", 0},
        {"5000", 5000},
        {"-10", -10},
        {"5001", std::nullopt},
        {"-11", std::nullopt},
        {"30abc", std::nullopt},
        {"1 2", std::nullopt},
        {"12a", std::nullopt},
        {"a12", std::nullopt},
        {"+5", std::nullopt},
        {"- 5", std::nullopt},
        {"5-", std::nullopt},
        {"--5", std::nullopt},
        {"-", std::nullopt},
        {"1.5", std::nullopt},
        {"1e3", std::nullopt},
        {"0x10", std::nullopt},
        {"\xd9\xa3", std::nullopt},  // an Arabic-Indic digit
        {"12\n", std::nullopt},
        {"4294967308", std::nullopt},  // 12 more than 32 bits can hold
        {"99999999999999999999999", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(acceptedNumber(c.text, range), c.read) << "text \"" << c.text << "\"";
    // The widest range leaves the reading itself to guard the edge. The digits of INT_MIN,
    // 2147483648, do not fit a positive 32-bit integer, yet with the minus they are a valid
    // number, and without it they are one too many.
    EXPECT_EQ(acceptedNumber("-2147483648", {INT_MIN, INT_MAX}), INT_MIN);
    EXPECT_EQ(acceptedNumber("2147483648", {INT_MIN, INT_MAX}), std::nullopt);
}

TEST_F(ConfigDialog, FieldsShowAndReadTheirOwnText) {
    runDialog([&](HWND dialog) {
        setFieldText(dialog, IDC_MAXMITES, "30abc");
        // The leading digits are in range on their own, so this fails if the reading stops at the
        // first letter and keeps the 30.
        EXPECT_EQ(numberShown(dialog, IDC_MAXMITES), std::nullopt);
        setFieldText(dialog, IDC_MAXMITES, " 300 ");
        EXPECT_EQ(numberShown(dialog, IDC_MAXMITES), 300);
        // Each field's own range: a weight takes 0 to 100.
        setFieldText(dialog, IDC_WEIGHT_MERGE, "101");
        EXPECT_EQ(numberShown(dialog, IDC_WEIGHT_MERGE), std::nullopt);
        EXPECT_EQ(numberShown(dialog, IDC_DRAW_BAIT), std::nullopt);  // no number field
        // A text longer than the reading's buffer is refused rather than cut to a number.
        setFieldText(dialog, IDC_MAXMITES, ("5" + std::string(70, ' ') + "x").c_str());
        // Cut before its x, this text of 72 characters would be a 5 followed by blanks, and that
        // reads as 5.
        EXPECT_EQ(numberShown(dialog, IDC_MAXMITES), std::nullopt);

        // The last argument says whether the bits are taken as signed. The same bits print as -7
        // with TRUE and as 2^32 - 7 = 4294967289 with FALSE.
        EXPECT_TRUE(SetDlgItemInt(dialog, IDC_FSIZE, static_cast<UINT>(-7), TRUE));
        EXPECT_EQ(fieldText(dialog, IDC_FSIZE), "-7");
        EXPECT_TRUE(SetDlgItemInt(dialog, IDC_FSIZE, static_cast<UINT>(-7), FALSE));
        EXPECT_EQ(fieldText(dialog, IDC_FSIZE), "4294967289");

        EXPECT_TRUE(CheckDlgButton(dialog, IDC_DRAW_BAIT, BST_CHECKED));
        EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_DRAW_BAIT), BST_CHECKED);

        // The identifiers with no control: 1027 and 1047 (no weight field for key 8).
        for (const int missing : {1027, 1047}) {
            // The buffer starts with a letter in it, so the empty string found afterwards proves
            // that the call wrote a terminator and did not merely return 0.
            char text[8] = "x";
            EXPECT_EQ(GetDlgItemTextA(dialog, missing, text, sizeof text), 0u);
            EXPECT_STREQ(text, "");
            EXPECT_FALSE(SetDlgItemInt(dialog, missing, 5, FALSE));
            EXPECT_FALSE(CheckDlgButton(dialog, missing, BST_CHECKED));
            EXPECT_EQ(IsDlgButtonChecked(dialog, missing), BST_UNCHECKED);
        }
        click(dialog, IDCANCEL);
    });
}

// Each number field's tooltip gives its range, and for a scaled number what it means.
TEST_F(ConfigDialog, EachFieldsTooltipSaysWhatItTakes) {
    const char* weight =
        "From 0 to 100. A mode with twice the weight of another comes twice as often.";
    const std::pair<int, const char*> cases[] = {
        {IDC_FSIZE, "From 1 to 100, in tenths: 15 means 1.5."},
        {IDC_TAIL_LENGTH, "From 1 to 200, in tenths: 22 means 2.2."},
        {IDC_TAIL_OPAQ, "From 0 to 100, in hundredths: 60 means 0.6."},
        {IDC_FPS, "From 1 to 100."},
        {IDC_MAXMITES, "From 1 to 5000."},
        {IDC_WEIGHT_NORMAL, weight},
        {IDC_WEIGHT_MERGE, weight},
    };
    runDialog([&](HWND dialog) {
        for (const auto& [id, text] : cases) {
            // GTK returns a new copy of the tooltip, to be freed after the comparison. g_free
            // accepts null, so a field without a tooltip fails the check but does no harm.
            gchar* tip = gtk_widget_get_tooltip_text(dialogItemWidget(dialog, id));
            EXPECT_STREQ(tip, text) << "field " << id;
            g_free(tip);
        }
        // The table above checks exact words for a few fields; this pass goes through the
        // template, so a number field added later without a tooltip is caught too. Class names are
        // compared without regard to case.
        for (const DialogControl& control : saverResources().dialogs.front().controls) {
            if (g_ascii_strcasecmp(control.className.c_str(), "Edit") != 0)
                continue;
            gchar* tip = gtk_widget_get_tooltip_text(dialogItemWidget(dialog, control.id));
            EXPECT_NE(tip, nullptr) << "field " << control.id << " has no tooltip";
            g_free(tip);
        }
        click(dialog, IDCANCEL);
    });
}

// Each control sits at its rectangle converted by the font's base units; a label whose text
// wraps may grow downwards, as its text is not cut off.
TEST_F(ConfigDialog, ControlsSitAtTheirDialogUnitRectangles) {
    const DialogTemplate& dialog = saverResources().dialogs.front();
    runDialog([&](HWND handle) {
        // Also waits until the window is mapped, and so until GTK has given each control its
        // place. Allocations read earlier would not be the final ones.
        focusDialog(handle);
        const DialogBaseUnits units = dialogBaseUnits(dialog);
        EXPECT_GT(units.x, 0);
        EXPECT_GT(units.y, 0);
        GtkWidget* fixed = gtk_bin_get_child(GTK_BIN(dialogWindowWidget(handle)));
        GList* children = gtk_container_get_children(GTK_CONTAINER(fixed));
        // The loop walks the widgets and the template side by side, so it needs equal counts for
        // controls[i] to exist, and widgets added in the template's order.
        ASSERT_EQ(g_list_length(children), dialog.controls.size());
        std::size_t i = 0;
        for (GList* child = children; child; child = child->next, ++i) {
            const DialogControl& control = dialog.controls[i];
            SCOPED_TRACE("control " + std::to_string(i + 1) + " \"" + control.text + "\"");
            GtkAllocation a;
            gtk_widget_get_allocation(GTK_WIDGET(child->data), &a);
            const GdkRectangle r =
                dialogUnitsToPixels(units, control.x, control.y, control.width, control.height);
            // Compared as one vector, so a failure prints the position and the width together. The
            // height follows on its own because labels have a looser rule for it.
            EXPECT_EQ(std::vector({a.x, a.y, a.width}), std::vector({r.x, r.y, r.width}));
            if (GTK_IS_LABEL(child->data)) {
                EXPECT_GE(a.height, r.height);
            } else {
                EXPECT_EQ(a.height, r.height);
            }
        }
        g_list_free(children);
        click(handle, IDCANCEL);
    });
}

// A text size a user can choose: a larger font in GTK's settings (gtk-font-name, 10 points by
// default), or a higher resolution (Xft.dpi, which GDK_DPI_SCALE multiplies).
struct UserTextSize {
    const char* name;
    double scale;
    const char* fontName;  // null: the default font
    int dotsPerInch;       // 0: the default
};
// The scales come from a default of 10 points and 96 dots per inch: 12.5 / 10 = 1.25, 144 / 96 =
// 1.5, and 1.25 * 154 / 96 is about 2. The row with scale 1 has to stay first, as the others are
// measured against its width.
const UserTextSize userTextSizes[] = {
    {"scale 1", 1, nullptr, 0},
    {"scale 1.25 by the font", 1.25, "Sans 12.5", 0},
    {"scale 1.5 by the font", 1.5, "Sans 15", 0},
    {"scale 1.5 by the resolution", 1.5, nullptr, 144},
    {"scale 2 by both", 2, "Sans 12.5", 154},
};

// Sets GTK's font and resolution for one scope.
class UserTextSetting {
  public:
    explicit UserTextSetting(const UserTextSize& size) {
        GtkSettings* settings = gtk_settings_get_default();
        // The current values are read before either is changed, for the destructor to put back.
        // The font name is a copy that this object owns and frees.
        g_object_get(settings, "gtk-font-name", &fontName_, "gtk-xft-dpi", &dpi_, nullptr);
        if (size.fontName)
            g_object_set(settings, "gtk-font-name", size.fontName, nullptr);
        // The setting counts in 1024ths of a dot per inch, so 144 is set as 147456.
        if (size.dotsPerInch)
            g_object_set(settings, "gtk-xft-dpi", size.dotsPerInch * 1024, nullptr);
    }
    ~UserTextSetting() {
        // Both are put back whether or not they were changed. The settings object is shared by the
        // whole process, so a size left behind would change the layout in later tests.
        g_object_set(gtk_settings_get_default(), "gtk-font-name", fontName_, "gtk-xft-dpi", dpi_,
                     nullptr);
        g_free(fontName_);
    }

  private:
    gchar* fontName_ = nullptr;
    int dpi_ = 0;
};

// Every label shows whole, on one line and clear of its field, at every text size: its text in
// the dialog's font is no wider than the box GTK gives it, and the boxes do not overlap.
TEST_F(ConfigDialog, EveryLabelShowsWholeInItsBox) {
    for (const UserTextSize& size : userTextSizes) {
        SCOPED_TRACE(size.name);
        // Set before the dialog is built and kept until it has closed, then undone at the end of
        // each pass, so the sizes do not add up.
        const UserTextSetting setting(size);
        int dialogWidth = 0;
        runDialog([&](HWND handle) {
            focusDialog(handle);
            dialogWidth = gtk_widget_get_allocated_width(dialogWindowWidget(handle));
            GtkWidget* fixed = gtk_bin_get_child(GTK_BIN(dialogWindowWidget(handle)));
            GList* children = gtk_container_get_children(GTK_CONTAINER(fixed));
            std::vector<GtkAllocation> boxes;
            for (GList* child = children; child; child = child->next) {
                GtkWidget* widget = GTK_WIDGET(child->data);
                GtkAllocation box;
                gtk_widget_get_allocation(widget, &box);
                boxes.push_back(box);
                int natural = 0;
                gtk_widget_get_preferred_width(widget, nullptr, &natural);
                // Labels and buttons, the check box among them, have a text to measure. An entry
                // gives null and is left out here, but its box has been kept for the overlap
                // check.
                const char* text = GTK_IS_LABEL(widget) ? gtk_label_get_text(GTK_LABEL(widget))
                                   : GTK_IS_BUTTON(widget)
                                       ? gtk_button_get_label(GTK_BUTTON(widget))
                                       : nullptr;
                if (!text)
                    continue;  // a field
                SCOPED_TRACE(std::string("\"") + text + "\"");
                EXPECT_LE(natural, box.width);
                if (GTK_IS_LABEL(widget)) {
                    // A layout made afresh has no width limit and measures the whole text on one
                    // line. The label's own layout may have been wrapped to fit its box, so it is
                    // asked separately how many lines it has.
                    PangoLayout* layout = gtk_widget_create_pango_layout(widget, text);
                    int width = 0, height = 0;
                    pango_layout_get_pixel_size(layout, &width, &height);
                    g_object_unref(layout);
                    EXPECT_LE(width, box.width);
                    EXPECT_LE(height, box.height);
                    EXPECT_EQ(pango_layout_get_line_count(gtk_label_get_layout(GTK_LABEL(widget))),
                              1);
                }
            }
            g_list_free(children);
            // Each pair is tested once, as j starts after i. Boxes that merely touch along an edge
            // do not count as overlapping.
            for (std::size_t i = 0; i < boxes.size(); ++i)
                for (std::size_t j = i + 1; j < boxes.size(); ++j)
                    EXPECT_FALSE(gdk_rectangle_intersect(&boxes[i], &boxes[j], nullptr))
                        << "controls " << i + 1 << " and " << j + 1 << " overlap";
            click(handle, IDCANCEL);
        });
        // The whole dialog grows with the text, as a Windows dialog grows with its font.
        static int widthAtScale1 = 0;
        // Static, so the width from the first pass is still there in the later ones. Before the
        // scale 1 row has run it is 0.
        if (size.scale == 1)
            widthAtScale1 = dialogWidth;
        // Allows a tenth either way, as font metrics do not grow in exact proportion. If the
        // dialog were 600 wide at scale 1, scale 1.5 would accept 810 to 990.
        EXPECT_NEAR(dialogWidth, widthAtScale1 * size.scale, widthAtScale1 * size.scale * 0.1);
    }
}

}  // namespace

namespace {

// Sets or unsets an environment variable for one scope.
class ScopedVariable {
  public:
    // A null value unsets the variable, which is not the same as setting it to an empty string.
    ScopedVariable(const char* name, const char* value) : name_(name) {
        // The old value is copied, because the pointer from getenv may no longer be valid once the
        // variable is changed. A variable that was not set leaves previous_ empty, and the
        // destructor then unsets it again.
        if (const char* old = std::getenv(name))
            previous_ = old;
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    ~ScopedVariable() { previous_ ? setenv(name_, previous_->c_str(), 1) : unsetenv(name_); }

  private:
    // Only the pointer is kept, so the name has to outlive the object; the tests pass literals.
    const char* name_;
    std::optional<std::string> previous_;
};

TEST_F(ConfigDialog, AStoreProblemIsShownAndOkKeepsTheDialogOpen) {
    struct Case {
        const char* name;
        // Brings the problem about by what it writes at the registry file's path. Null for the two
        // cases the loop sets up itself, by a full file system or by the environment.
        void (*make)(const TempConfigHome& home);
        const char* openReason;  // the message at open, null for none
        const char* saveReason;
    };
    const Case cases[] = {
        {"a folder",
         [](const TempConfigHome& h) { std::filesystem::create_directories(h.registryFile()); },
         "not a regular file", "the file cannot be used (not a regular file)"},
        {"unparsable",
         [](const TempConfigHome& h) {
             h.writeRegistry(
                 "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Glowmites\\2.0]\r\n"
                 "\"fsize\"=dword:xyz\r\n");
         },
         "line 4: ", "the file cannot be used (line 4: "},
        {"a full file system", nullptr, nullptr, "No space left on device"},
        {"no home", nullptr, nullptr, "neither XDG_CONFIG_HOME nor HOME names an absolute folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TempConfigHome failing;
        const bool noHome = std::string(c.name) == "no home";
        // Declared after `failing`, so it is destroyed first and is gone before the folder it was
        // placed on is removed.
        std::optional<FullFileSystem> full;
        if (!c.make && !noHome) {
            full.emplace(failing.path());
            if (!full->mounted()) {
                std::printf("skipping \"%s\": %s\n", c.name, full->whyNot().c_str());
                // Goes on to the next case where the file system cannot be mounted. GTEST_SKIP
                // would leave the test here and drop the "no home" case that follows.
                continue;
            }
        }
        if (c.make)
            c.make(failing);
        // Points the saver at this case's folder instead of the fixture's own. With "no home" both
        // variables are unset; otherwise HOME keeps the value it has.
        const ScopedVariable config("XDG_CONFIG_HOME", noHome ? nullptr : failing.path().c_str());
        const ScopedVariable home("HOME", noHome ? nullptr : std::getenv("HOME"));
        const std::string file =
            noHome ? "$XDG_CONFIG_HOME/glowmites/registry.reg" : failing.registryFile();
        startFresh();
        // Whatever the run writes to stderr is kept out of the test's output and thrown away
        // below; the checks are on the boxes.
        testing::internal::CaptureStderr();
        const MessageBoxCloser closer;
        const INT_PTR result = runDialog([&](HWND dialog) {
            // A box shown at opening has already been answered when the callback begins, so it is
            // counted here, before OK can add another.
            EXPECT_EQ(closer.texts().size(), c.openReason ? 1u : 0u);
            setFieldText(dialog, IDC_FSIZE, "35");
            click(dialog, IDOK);
            EXPECT_TRUE(gtk_widget_get_visible(dialogWindowWidget(dialog)));
            EXPECT_EQ(fieldText(dialog, IDC_FSIZE), "35");
            click(dialog, IDCANCEL);
        });
        testing::internal::GetCapturedStderr();
        // Tells a cancel after a failed save from a plain one, which returns dialogCancelled: the
        // caller can see that something the user confirmed was not stored.
        EXPECT_EQ(result, dialogCancelledUnsaved);
        EXPECT_EQ(world.settings.fsize, 3.5);  // what OK read stays in memory
        const std::vector<std::string> texts = closer.texts();
        // Ends the test if the count is wrong, as the lines below index the texts and take the
        // first and last of them.
        ASSERT_EQ(texts.size(), c.openReason ? 2u : 1u);
        // A problem at open warns over the dialog; a failed save is an error.
        for (const ShownBox& box : closer.boxes()) {
            EXPECT_TRUE(box.overTheDialog) << box.text;
            EXPECT_TRUE(gtk_icon_theme_has_icon(gtk_icon_theme_get_default(), box.icon.c_str()))
                << "the theme has no icon \"" << box.icon << "\"";
        }
        // With nothing wrong at opening, the first box and the last are the same one, and it is
        // the error.
        EXPECT_EQ(closer.boxes().front().icon, c.openReason ? "dialog-warning" : "dialog-error");
        EXPECT_EQ(closer.boxes().back().icon, "dialog-error");
        if (c.openReason) {
            EXPECT_NE(texts[0].find("Glowmites could not read its settings from " + file + ": " +
                                    c.openReason),
                      std::string::npos)
                << texts[0];
            EXPECT_NE(texts[0].find("changes cannot be saved until it is fixed or removed"),
                      std::string::npos)
                << texts[0];
        }
        EXPECT_TRUE(
            texts.back().starts_with("Glowmites could not save the settings to " + file + ": "))
            << texts.back();
        EXPECT_NE(texts.back().find(c.saveReason), std::string::npos) << texts.back();
    }
}

TEST_F(ConfigDialog, DrawBaitsShowsOnlyAStoredOneAsChecked) {
    // The number 2 is the telling case: the box is checked for a stored 1, not for just any value
    // other than 0.
    const std::pair<const char*, UINT> cases[] = {
        {"00000001", BST_CHECKED}, {"00000002", BST_UNCHECKED}, {"00000000", BST_UNCHECKED}};
    for (const auto& [stored, shown] : cases) {
        SCOPED_TRACE(std::string("draw_bait = ") + stored);
        home.writeRegistry(
            std::string("REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Glowmites\\2.0]\r\n"
                        "\"draw_bait\"=dword:") +
            stored + "\r\n");
        startFresh();
        runDialog([&, shown = shown](HWND dialog) {
            EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_DRAW_BAIT), shown);
            // The widget itself is asked as well, so that the emulated Windows call and what the
            // user sees are known to agree.
            EXPECT_EQ(gtk_toggle_button_get_active(
                          GTK_TOGGLE_BUTTON(dialogItemWidget(dialog, IDC_DRAW_BAIT))),
                      shown == BST_CHECKED);
            click(dialog, IDCANCEL);
        });
    }
}

// OK with a field that holds no number it accepts, or a minimum above its maximum: a message
// box names the field and what it takes, the field gets the focus, nothing is stored or set,
// and the dialog stays open.
TEST_F(ConfigDialog, OkRefusesWhatAFieldDoesNotAccept) {
    struct Case {
        int id;
        const char* text;
        const char* message;
    };
    const char* maxmites = "Maximum glowmites must be a whole number from 1 to 5000.";
    // The messages name a field by its label, which is why the opacity's has "(0-100)" in it.
    // 4294967295 would be -1 if read into 32 signed bits. The last two rows are in range by
    // themselves and fail only against the default maximums, 175 and 5.
    const Case cases[] = {
        {IDC_MAXMITES, "", maxmites},
        {IDC_MAXMITES, "99999999999", maxmites},
        {IDC_MAXMITES, "0", maxmites},  // an empty scene
        {IDC_MAXMITES, "5001", maxmites},
        {IDC_MAXMITES, "1 2", maxmites},  // pasted
        {IDC_TAIL_LENGTH, "30abc", "Tail length must be a whole number from 1 to 200."},
        {IDC_MINMITES, "0", "Minimum glowmites must be a whole number from 1 to 5000."},
        {IDC_FPS, "7x", "Frames per sec must be a whole number from 1 to 100."},
        {IDC_FSIZE, "-5", "Glowmite size must be a whole number from 1 to 100."},
        {IDC_TAIL_OPAQ, "101", "Tail opacity (0-100) must be a whole number from 0 to 100."},
        {IDC_FAST_FORWARD, "0", "Fast forward speed must be a whole number from 1 to 1000."},
        {IDC_WEIGHT_MERGE, "4294967295", "Two swarms merge must be a whole number from 0 to 100."},
        {IDC_WEIGHT_NORMAL, "-1", "Normal mode must be a whole number from 0 to 100."},
        {IDC_MINMITES, "176",
         "Minimum glowmites (176) must not be more than Maximum glowmites (175)."},
        {IDC_MINBAITS, "6", "Minimum baits (6) must not be more than Maximum baits (5)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("field ") + std::to_string(c.id) + " holding \"" + c.text + "\"");
        startFresh();
        const MessageBoxCloser closer;
        const INT_PTR result = runDialog([&](HWND dialog) {
            // A good edit goes in beside the bad one, to show that OK sets nothing until all
            // fields have passed: fsize must stay 1.5 although 35 is acceptable. In the row for
            // IDC_FSIZE itself the next line replaces it.
            setFieldText(dialog, IDC_FSIZE, "35");
            setFieldText(dialog, c.id, c.text);
            click(dialog, IDOK);
            EXPECT_TRUE(gtk_widget_get_visible(dialogWindowWidget(dialog)));
            EXPECT_EQ(focusedId(dialog), c.id);
            EXPECT_EQ(fieldText(dialog, c.id), c.text);
            EXPECT_EQ(world.settings.fsize, 1.5) << "OK set what the fields hold";
            click(dialog, IDCANCEL);
        });
        EXPECT_EQ(result, dialogCancelled);
        // Comparing the whole list also shows that exactly one box came up.
        EXPECT_EQ(closer.texts(), std::vector<std::string>{c.message});
        EXPECT_FALSE(std::filesystem::exists(home.registryFile())) << "something was stored";
    }
}

// ---- Glowmites in XScreenSaver's list ---------------------------------------------------------

using Values = std::map<std::string, std::int32_t>;  // registry value name, stored integer

// A file that cannot be opened reads as an empty string, so a test that cares about the difference
// has to ask whether the file exists.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// One control of XScreenSaver's panel for Glowmites, as glowmites.xml describes it.
struct PanelControl {
    std::string id;      // the registry value it shows
    std::string option;  // "-name" before the value, or the flag's option when checked
    bool flag;
    std::int32_t defaultValue;
};

// Reads the panel's description itself, so an option or a default changed there reaches these
// tests without an edit here. A missing attribute makes `at` throw. A check box counts as 0 by
// default and has no number after its option.
std::vector<PanelControl> panelControls() {
    std::vector<PanelControl> controls;
    for (const XmlElement& element :
         xmlElements(readFile(XSCREENSAVER_XML), {"number", "boolean"})) {
        const auto& a = element.attributes;
        if (element.tag == "boolean") {
            controls.push_back({a.at("id"), a.at("arg-set"), true, 0});
        } else {
            const std::string& arg = a.at("arg");  // "-name %"
            // Drops the last two characters, the blank and the percent sign, so "-name %" leaves
            // "-name".
            controls.push_back(
                {a.at("id"), arg.substr(0, arg.size() - 2), false, std::stoi(a.at("default"))});
        }
    }
    return controls;
}

// `file` with `option` added after the entry's -root.
std::string withOptionAfterRoot(std::string file, const std::string& option) {
    // A text without the entry comes back unchanged. The option goes straight after -root, before
    // any others.
    const std::size_t root = file.find("glowmites -root");
    if (root != std::string::npos)
        file.insert(root + std::string("glowmites -root").size(), " " + option);
    return file;
}

// The command of Glowmites' entry in the list, as the daemon runs it: up to the tab or the
// backslash that ends it.
std::string entryCommand(const std::string& file) {
    // The search is for the command in small letters, so the quoted display name "Glowmites"
    // before it in the same entry does not match. A list without the entry gives an empty command.
    const std::size_t start = file.find("glowmites -root");
    if (start == std::string::npos)
        return {};
    // If neither a tab nor a backslash follows, the count is larger than what is left and substr
    // takes the rest. Blanks before the end mark are trimmed on the next line.
    std::string command = file.substr(start, file.find_first_of("\t\\", start) - start);
    return command.substr(0, command.find_last_not_of(' ') + 1);
}

// Splits at white space and knows no quoting, which is enough for options and whole numbers.
std::vector<std::string> wordsOf(const std::string& command) {
    std::istringstream in(command);
    std::vector<std::string> words;
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

// What the panel shows for the command: each control's value after its option, else its
// default, as xscreensaver-settings reads an entry against glowmites.xml.
Values panelShows(const std::string& command) {
    const std::vector<std::string> words = wordsOf(command);
    Values shown;
    for (const PanelControl& control : panelControls()) {
        shown[control.id] = control.defaultValue;
        for (std::size_t i = 0; i < words.size(); ++i) {
            // Compares whole words, and if an option is repeated the last one counts. An option
            // that lacks its value makes `at` throw.
            if (words[i] == control.option)
                shown[control.id] = control.flag ? 1 : std::stoi(words.at(i + 1));
        }
    }
    return shown;
}

// The list as xscreensaver-settings writes it when its panel changed Glowmites to `values`:
// the options of the controls whose values differ from their defaults, in the panel's order.
std::string panelWrites(const Values& values) {
    std::string command = "glowmites -root";
    for (const PanelControl& control : panelControls()) {
        const auto value = values.find(control.id);
        // A value left out and one equal to its default are treated alike: no option is written.
        // The command is built from nothing each time, so {{"bmode3", 4}} also puts every other
        // control back to its default.
        if (value == values.end() || value->second == control.defaultValue)
            continue;
        command += " " + control.option + (control.flag ? "" : " " + std::to_string(value->second));
    }
    // The entry stands between another saver's entry and unrelated preferences, in uneven spacing.
    // Tests compare the whole file, so a change to any of that would be noticed.
    return "# XScreenSaver Preferences File\nmode:\t\tone\nselected:\t1\n\nprograms:\t\t\t\t"
           "\t\t      \\\n\t\t\t\tmaze -root\t\t\t\t    \\n\\\n  GL: \t\t   \"Glowmites\" \t" +
           command + "\t    \\n\\\n\n\npointerHysteresis:  10\n";
}

// What the daemon runs: the entry's command line, read as the saver reads it.
Values xscreensaverRuns(const std::string& command) {
    // The command must not be empty, as the first word, the program's name, is skipped. The words
    // are kept in a local because the string views passed on point into them.
    const std::vector<std::string> words = wordsOf(command);
    const ParsedCommandLine parsed =
        parseCommandLine(std::vector<std::string_view>(words.begin() + 1, words.end()));
    // EXPECT followed by a return stands in for ASSERT, which cannot be used in a function that
    // returns a value.
    EXPECT_TRUE(parsed.invocation) << parsed.error;
    if (!parsed.invocation)
        return {};
    // The command line's settings have to be in place before loadSettings reads. The reset in
    // between clears what an earlier step left in memory, so the result is what a new process
    // would have.
    useSettingsFor(*parsed.invocation);
    world.reset();
    fps = defaultFps;
    loadSettings();
    const StoredValues stored = storedValues();
    return Values(stored.begin(), stored.end());
}

// The values the dialog shows, one per field and check box.
Values dialogShows(HWND dialog) {
    Values shown;
    for (const SettingValue& value : settingValues) {
        // A check box is turned into 0 or 1, so it compares directly with the stored integer.
        // std::stoi throws if a field is empty.
        shown[value.name] = value.form == StoredForm::Flag
                                ? IsDlgButtonChecked(dialog, value.dialogId) == BST_CHECKED
                                : std::stoi(fieldText(dialog, value.dialogId));
    }
    // Starts at 1 because the dialog has no field for key 0. The result therefore has no "bmode0"
    // or "smode0".
    for (int key = 1; key < modeKeyCount; ++key) {
        shown[baitModeValueName(key)] = std::stoi(fieldText(dialog, baitModeDialogId(key)));
        shown[majorModeValueName(key)] = std::stoi(fieldText(dialog, majorModeDialogId(key)));
    }
    return shown;
}

// The way back from a registry value's name to its field, over the same settings and weight keys
// as dialogShows. The names "bmode0" and "smode0" throw, as they have no field.
int dialogIdOf(const std::string& name) {
    for (const SettingValue& value : settingValues)
        if (name == value.name)
            return value.dialogId;
    for (int key = 1; key < modeKeyCount; ++key) {
        if (name == baitModeValueName(key))
            return baitModeDialogId(key);
        if (name == majorModeValueName(key))
            return majorModeDialogId(key);
    }
    throw std::logic_error("the dialog has no field for " + name);
}

// Adds XScreenSaver's list, a file in the test's own home, to the registry. A test edits it as the
// panel would, by writing panelWrites' text, or through the dialog with dialogSets, and then has
// expectAgreement compare the three readers of the same values.
class DialogAndXScreenSaver : public ConfigDialog {
  protected:
    // The overlay belongs to the process, not to the fixture, so one left by xscreensaverRuns
    // would hide the registry from the tests that follow.
    void TearDown() override { setRegistryOverlay({}); }

    std::string listFile() const { return home.home() + "/.xscreensaver"; }

    // The dialog opened as the configuration run opens it, with `changes` typed in and OK.
    void dialogSets(const Values& changes) {
        startFresh();
        const INT_PTR result = runDialog([&](HWND dialog) {
            for (const auto& [name, value] : changes) {
                // The one value here that is a check box; the others are fields and take their
                // number as text, in stored units.
                if (name == "draw_bait")
                    CheckDlgButton(dialog, IDC_DRAW_BAIT, value ? BST_CHECKED : BST_UNCHECKED);
                else
                    setFieldText(dialog, dialogIdOf(name), std::to_string(value).c_str());
            }
            click(dialog, IDOK);
        });
        EXPECT_EQ(result, dialogStored);
    }

    Values dialogShowsWhenOpened() {
        startFresh();
        Values shown;
        runDialog([&](HWND dialog) {
            shown = dialogShows(dialog);
            click(dialog, IDCANCEL);
        });
        return shown;
    }

    // The panel, the dialog and the daemon's run agree on every value, and on `expected`.
    void expectAgreement(const Values& expected) {
        // `expected` may name just a few values. The panel and the dialog are each compared with
        // the run in full, name by name, since the panel also has weights that the dialog does not
        // show. A name the run does not know makes `at` throw.
        const std::string command = entryCommand(readFile(listFile()));
        ASSERT_FALSE(command.empty()) << readFile(listFile());
        const Values panel = panelShows(command);
        const Values runs = xscreensaverRuns(command);
        const Values dialog = dialogShowsWhenOpened();
        for (const auto& [name, value] : panel)
            EXPECT_EQ(value, runs.at(name)) << name << " in the panel and in the run";
        for (const auto& [name, value] : dialog)
            EXPECT_EQ(value, runs.at(name)) << name << " in the dialog and in the run";
        for (const auto& [name, value] : expected)
            EXPECT_EQ(runs.at(name), value) << name;
    }
};

TEST_F(DialogAndXScreenSaver, ShowAndRunTheSameValuesInEveryOrderOfEdits) {
    // Stored before Glowmites was listed: the list's bare entry, not these, is what runs.
    home.writeRegistry(
        "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Glowmites\\2.0]\r\n"
        "\"tail_opaq\"=dword:0000005a\r\n\"draw_bait\"=dword:00000001\r\n");
    // The steps build on one another: each edits the files the one before it left, so they cannot
    // be reordered or run alone. The registry starts with an opacity of 0x5a = 90, yet the first
    // step expects 60, the default behind the bare entry.
    const struct {
        const char* step;
        std::function<void()> edit;
        Values expected;
    } steps[] = {
        {"listed with a bare entry",
         [&] { std::ofstream(listFile()) << panelWrites({}); },
         {{"tail_opaq", 60}, {"draw_bait", 0}}},
        {"the dialog sets the opacity and checks the baits",
         [&] {
             dialogSets({{"tail_opaq", 90}, {"draw_bait", 1}, {"bmode3", 4}});
         },
         {{"tail_opaq", 90}, {"draw_bait", 1}, {"bmode3", 4}}},
        {"the panel sets the opacity back to its default and unchecks the baits",
         [&] {
             // The opacity and the baits are simply missing from this command, and that alone must
             // bring back 60 and unchecked, although the dialog has just stored 90 and checked.
             // The temporary stream closes at the end of the statement, so the file is complete
             // before it is read.
             std::ofstream(listFile()) << panelWrites({{"bmode3", 4}});
         },
         {{"tail_opaq", 60}, {"draw_bait", 0}, {"bmode3", 4}}},
        {"the panel checks the baits and sets a weight the dialog has no field for",
         [&] {
             // bmode3 is not named here and so returns to 10. The smode0 of 3 has to survive the
             // dialog's saves in the steps that follow, though the dialog cannot show it.
             std::ofstream(listFile()) << panelWrites({{"draw_bait", 1}, {"smode0", 3}});
         },
         {{"draw_bait", 1}, {"bmode3", 10}, {"smode0", 3}}},
        {"the dialog unchecks the baits",
         [&] {
             dialogSets({{"draw_bait", 0}});
         },
         {{"draw_bait", 0}, {"smode0", 3}}},
        {"the dialog checks them again",
         [&] {
             dialogSets({{"draw_bait", 1}});
         },
         {{"draw_bait", 1}, {"smode0", 3}}},
        {"the panel unchecks them",
         [&] {
             std::ofstream(listFile()) << panelWrites({{"smode0", 3}});
         },
         {{"draw_bait", 0}, {"smode0", 3}}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.step);
        step.edit();
        expectAgreement(step.expected);
        // The dialog writes what the panel would: a panel saving what it shows changes nothing.
        EXPECT_EQ(readFile(listFile()),
                  panelWrites(panelShows(entryCommand(readFile(listFile())))));
    }
}

// The weights of "no mode change" have no field in the dialog: Restore Defaults and OK keep what
// the panel set for them, and store the defaults for every field.
TEST_F(DialogAndXScreenSaver, RestoreDefaultsKeepsTheWeightsOnlyThePanelSets) {
    // The size is set as well, to something other than its default, so the change to 15 shows that
    // the restored fields really were stored.
    std::ofstream(listFile()) << panelWrites({{"bmode0", 4}, {"smode0", 3}, {"fsize", 20}});
    startFresh();
    EXPECT_EQ(runDialog([](HWND dialog) {
                  click(dialog, IDC_RESTORE_DEFAULTS);
                  click(dialog, IDOK);
              }),
              dialogStored);
    expectAgreement({{"bmode0", 4}, {"smode0", 3}, {"fsize", 15}});
}

// A change stored elsewhere while the dialog is open, here Glowmite size 50 from the panel or in
// the registry file, is named at OK and never dropped unasked: Yes stores the dialog's values in
// its place, No (the default) shows it in the fields, Cancel goes back to the dialog as it was.
TEST_F(DialogAndXScreenSaver, AChangeStoredWhileTheDialogIsOpenIsNotLost) {
    // The stored integer is 5, which the field shows as 5 and the saver reads as 0.5. The panel's
    // case uses 50, so the two sources can be told apart in the message.
    const std::string registryWithSize50 =
        "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Glowmites\\2.0]\r\n"
        "\"fsize\"=dword:00000005\r\n";
    struct Case {
        const char* name;
        bool listed;  // the change comes from the panel, else in the registry file
        // The keys that answer the box: Enter takes the default, No; shift+Tab and Enter take Yes;
        // Escape cancels.
        std::vector<std::string> answer;
        bool closesAtOnce;  // else the dialog stays open, for the button `then`
        int then;
        const char* fsizeShownAfter;
        const char* bspeedShownAfter;
        Values stored;  // what a run reads at the end
    };
    // clang-format off
    const Case cases[] = {
        // OK again asks no more: the fields were filled from what is stored.
        {"No, from the panel", true, {"Return"}, false, IDOK, "50", "50",
         {{"fsize", 50}, {"bspeed", 50}}},
        {"Yes, from the panel", true, {"shift+Tab", "Return"}, true, 0, nullptr, nullptr,
         {{"fsize", 15}, {"bspeed", 40}}},
        {"Cancel, from the panel", true, {"Escape"}, false, IDCANCEL, "15", "40",
         {{"fsize", 50}, {"bspeed", 50}}},
        {"No, in the registry file", false, {"Return"}, false, IDOK, "5", "50",
         {{"fsize", 5}, {"bspeed", 50}}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(listFile());
        std::filesystem::remove(home.registryFile());
        if (c.listed)
            std::ofstream(listFile()) << panelWrites({});
        startFresh();
        const MessageBoxCloser closer(c.answer);
        const INT_PTR result = runDialog([&](HWND dialog) {
            // The user's edit is to another field than the one changed outside. That tells the
            // answers apart: Yes keeps the 40 and puts the size back to 15, No drops the 40 for
            // the stored 50, and Cancel leaves both fields alone.
            setFieldText(dialog, IDC_BSPEED, "40");
            if (c.listed)
                std::ofstream(listFile()) << panelWrites({{"fsize", 50}});
            else
                home.writeRegistry(registryWithSize50);
            click(dialog, IDOK);
            // After Yes the dialog has been stored and closed, so its widgets are not touched
            // again.
            if (c.closesAtOnce)
                return;
            EXPECT_TRUE(gtk_widget_get_visible(dialogWindowWidget(dialog)));
            EXPECT_EQ(fieldText(dialog, IDC_FSIZE), c.fsizeShownAfter);
            EXPECT_EQ(fieldText(dialog, IDC_BSPEED), c.bspeedShownAfter);
            click(dialog, c.then);
        });
        // For Yes `then` is 0, which is not IDCANCEL, so it falls in with the cases that store.
        EXPECT_EQ(result, c.then == IDCANCEL ? dialogCancelled : dialogStored);
        // One box in all: where OK was pressed a second time, it must not have asked again.
        ASSERT_EQ(closer.boxes().size(), 1u) << closer.boxes().back().text;
        const std::string& text = closer.boxes()[0].text;
        EXPECT_TRUE(
            text.starts_with("The stored settings changed while this dialog was open:\n"
                             "\nGlowmite size: now " +
                             std::string(c.listed ? "50" : "5") + ", was 15\n\n"))
            << text;
        EXPECT_EQ(closer.boxes()[0].icon, "dialog-warning");
        if (c.listed) {
            expectAgreement(c.stored);
        } else {
            // Without an entry in the list there is no command to compare, so the registry is read
            // back directly. The size is turned into its stored form first: 0.5 in tenths is 5.
            reload();
            EXPECT_EQ(toStored(world.settings.fsize, StoredForm::Tenths), c.stored.at("fsize"));
            EXPECT_EQ(world.settings.bspeed, c.stored.at("bspeed"));
        }
    }
}

TEST_F(DialogAndXScreenSaver, AListingStartsFromWhatTheDialogStored) {
    // Not listed: OK stores in the registry alone and leaves the list as it is.
    const std::string unlisted = "programs: \\\n  maze -root \\n\n";
    std::ofstream(listFile()) << unlisted;
    dialogSets({{"fsize", 20}, {"draw_bait", 1}});
    EXPECT_EQ(readFile(listFile()), unlisted);
    // The same edit with no list file at all: the dialog must not create one.
    std::filesystem::remove(listFile());
    dialogSets({{"fsize", 20}, {"draw_bait", 1}});
    EXPECT_FALSE(std::filesystem::exists(listFile()));

    // Runs the real program as its own process, with HOME set to the test's folder so that it
    // edits this list. The new entry must carry the values the dialog stored, or listing the saver
    // would put them back to the defaults.
    ChildProcess add({GLOWMITES_PROGRAM, "--add-to-xscreensaver"}, {{"HOME", home.home()}});
    ASSERT_EQ(add.waitForExit(std::chrono::seconds(10)), 0) << add.errorOutput();
    expectAgreement({{"fsize", 20}, {"draw_bait", 1}});
    // 15 is the default size, so this writes a bare entry. The registry took 20 and checked baits
    // from the dialog, and the entry must win over both.
    std::ofstream(listFile()) << panelWrites({{"fsize", 15}});
    expectAgreement({{"fsize", 15}, {"draw_bait", 0}});
}

TEST_F(DialogAndXScreenSaver, AListThatCannotBeChangedIsShownAndOkKeepsTheDialogOpen) {
    const struct {
        const char* name;
        std::string file;
        mode_t mode;
        const char* openReason;  // the message at open, null for none
        const char* saveReason;
    } cases[] = {
        {"read-only", panelWrites({{"fsize", 20}}), 0444, nullptr, "it is read-only"},
        {"an entry the saver cannot read", withOptionAfterRoot(panelWrites({}), "-wibble"), 0644,
         "unknown option \"-wibble\"",
         "its entry for Glowmites cannot be read: unknown option \"-wibble\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The case before may have left a read-only file, which could not be opened for writing.
        // Removing it needs rights on the folder alone.
        std::filesystem::remove(listFile());
        std::ofstream(listFile()) << c.file;
        // Set after the text is written, since the stream could not open a file that was already
        // read-only.
        chmod(listFile().c_str(), c.mode);
        startFresh();
        const MessageBoxCloser closer;
        const INT_PTR result = runDialog([&](HWND dialog) {
            EXPECT_EQ(closer.texts().size(), c.openReason ? 1u : 0u);
            setFieldText(dialog, IDC_FSIZE, "35");
            click(dialog, IDOK);
            EXPECT_TRUE(gtk_widget_get_visible(dialogWindowWidget(dialog)));
            click(dialog, IDCANCEL);
        });
        EXPECT_EQ(result, dialogCancelledUnsaved);
        // The list has to be the same byte for byte: a save that fails must not leave a partly
        // written file.
        EXPECT_EQ(readFile(listFile()), c.file);
        const std::vector<std::string> texts = closer.texts();
        ASSERT_EQ(texts.size(), c.openReason ? 2u : 1u);
        if (c.openReason) {
            EXPECT_TRUE(closer.boxes()[0].overTheDialog);
            EXPECT_EQ(closer.boxes()[0].icon, "dialog-warning");
            EXPECT_TRUE(texts[0].starts_with("Glowmites could not read XScreenSaver's list in " +
                                             listFile()))
                << texts[0];
            EXPECT_NE(texts[0].find(c.openReason), std::string::npos) << texts[0];
        }
        EXPECT_NE(texts.back().find("not to Glowmites' entry in XScreenSaver's list, " +
                                    listFile() + ": " + c.saveReason),
                  std::string::npos)
            << texts.back();
        // The registry took the value, as the message says.
        setRegistryOverlay({});
        // With the overlay cleared this reads the registry alone, so 3.5 is the dialog's 35 and
        // cannot be the list's 20 or the default of 1.5.
        reload();
        EXPECT_EQ(world.settings.fsize, 3.5);
    }
}

}  // namespace
