// Alerts, file panels and pop-up menus as GTK dialogs and menus. A thread
// other than the interface thread that asks waits for the answer while the
// interface thread shows the question; every open question is listed so
// that CloseAllQuestions can end them.
#include "host/kit/Alert.h"
#include "host/kit/Backend.h"
#include "host/kit/FilePanel.h"
#include "host/kit/Menu.h"
#include "host/kit/gtk/GtkInternal.h"

#include <algorithm>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

// Shows alerts, file panels, pop-up menus and a notice with GTK, and carries the answers back to
// the asker. An alert blocks its caller until a button index or -1 comes back. A file panel
// returns at once and reports later by messages to its target, through a shared state that can
// outlive the panel object. Menu items send copied messages when activated. Widgets are built and
// destroyed on the interface thread, so code called from other threads posts its work there, and
// gOpenDialogs lets CloseAllQuestions answer the alerts and panels still open.
struct FilePanelAccess {
    static const BMessenger& Target(const BFilePanel* p) { return p->mTarget; }
    static const std::string& Title(const BFilePanel* p) { return p->mTitle; }
};

namespace {

// The dialogs open now (interface thread only).
std::vector<GtkWidget*> gOpenDialogs;

void Opened(GtkWidget* dialog) {
    gOpenDialogs.push_back(dialog);
}

void Closed(GtkWidget* dialog) {
    gOpenDialogs.erase(std::remove(gOpenDialogs.begin(), gOpenDialogs.end(), dialog),
                       gOpenDialogs.end());
}

// --- alerts ----------------------------------------------------------------------

GtkWidget* MakeAlert(const BAlert* alert) {
    GtkMessageType type = GTK_MESSAGE_OTHER;
    switch (alert->Type()) {
    case B_INFO_ALERT:
    case B_IDEA_ALERT: type = GTK_MESSAGE_INFO; break;
    case B_WARNING_ALERT: type = GTK_MESSAGE_WARNING; break;
    case B_STOP_ALERT: type = GTK_MESSAGE_ERROR; break;
    default: break;
    }
    // The text goes through "%s" so that a percent sign in it is shown as it stands and not read
    // as a format.
    GtkWidget* dialog = gtk_message_dialog_new(kit::gtk::KeyWindow(), GtkDialogFlags(0), type,
                                               GTK_BUTTONS_NONE, "%s", alert->Text().c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), alert->Title().c_str());
    // Each button's index serves as its response id, so the response can be returned as the answer
    // without a table. With three buttons the ids are 0, 1 and 2, and 2 is the default. GTK's own
    // responses, such as closing the dialog, are negative and so never clash with an index.
    for (int32 i = 0; i < alert->CountButtons(); ++i)
        gtk_dialog_add_button(GTK_DIALOG(dialog), alert->ButtonLabel(i).c_str(), i);
    if (alert->CountButtons() > 0) // the rightmost button is the default
        gtk_dialog_set_default_response(GTK_DIALOG(dialog), alert->CountButtons() - 1);
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
    return dialog;
}

// Carries one answer from the interface thread to a thread blocked in Wait. The mutex guards done
// and answer. Each path that takes on the question has to call Give, or the asker stays blocked.
struct Waiter {
    std::mutex mutex;
    std::condition_variable cv;
    bool done = false;
    int32 answer = -1;
    void Give(int32 a) {
        {
            std::lock_guard<std::mutex> guard(mutex);
            answer = a;
            done = true;
        }
        cv.notify_all();
    }
    int32 Wait() {
        std::unique_lock<std::mutex> guard(mutex);
        // The predicate covers both orders: an answer given before Wait starts is seen at once,
        // and a spurious wake-up goes back to waiting.
        cv.wait(guard, [this] { return done; });
        return answer;
    }
};

void OnAlertResponse(GtkDialog* dialog, gint response, gpointer data) {
    Closed(GTK_WIDGET(dialog));
    gtk_widget_destroy(GTK_WIDGET(dialog));
    // Ids of 0 and up are button indexes; a negative one means that the dialog was closed without
    // a button and becomes -1.
    static_cast<Waiter*>(data)->Give(response >= 0 ? response : -1);
}

} // namespace

int32 kit::backend::RunAlert(BAlert* alert) {
    if (!kit::gtk::EnsureGtk() && !OnInterfaceThread()) return -1;
    if (OnInterfaceThread()) {
        GtkWidget* dialog = MakeAlert(alert);
        Opened(dialog);
        // Waiting on a Waiter here would block the thread that has to serve the dialog.
        // gtk_dialog_run runs a nested main loop instead, so events are still handled, and a
        // response sent by CloseAllQuestions ends it.
        const gint response = gtk_dialog_run(GTK_DIALOG(dialog));
        Closed(dialog);
        gtk_widget_destroy(dialog);
        return response >= 0 ? response : -1;
    }
    Waiter waiter;
    // The work refers to the caller's alert and to the waiter on its stack. Both have to stay
    // alive until the answer, which is why this function returns only through Wait.
    Post([alert, &waiter] {
        // Asked when the work runs, not when it is posted, because the questions may have been
        // closed in between. The waiter still gets its -1, so the asking thread goes on.
        if (QuestionsClosed()) {
            waiter.Give(-1);
            return;
        }
        GtkWidget* dialog = MakeAlert(alert);
        g_signal_connect(dialog, "response", G_CALLBACK(OnAlertResponse), &waiter);
        Opened(dialog);
        gtk_window_present(GTK_WINDOW(dialog));
    });
    return waiter.Wait();
}

// --- file panels ------------------------------------------------------------------

namespace {

// What the interface thread knows of a panel; the panel may go first.
struct PanelState {
    std::mutex mutex;
    BFilePanel* panel; // null once the panel is deleted (mutex)
    BMessenger target;
    bool save;
    GtkWidget* dialog = nullptr; // interface thread
    bool showing = false;        // mutex
};

std::mutex gPanelsMutex;
std::map<const BFilePanel*, std::shared_ptr<PanelState>> gPanels;

// Finds the panel's state or makes it on first use. The key is the panel's address, so
// DeleteFilePanel has to erase the entry, or a later panel at the same address would inherit the
// old state.
std::shared_ptr<PanelState> StateOf(BFilePanel* panel) {
    std::lock_guard<std::mutex> guard(gPanelsMutex);
    auto& s = gPanels[panel];
    if (!s) {
        s = std::make_shared<PanelState>();
        s->panel = panel;
    }
    return s;
}

struct ResponseData {
    std::shared_ptr<PanelState> state;
};

// Reports the outcome of a closed dialog to the panel's target. It reads the choice from the
// chooser widget, so the dialog must still exist, and it locks s.mutex, so the caller must not
// hold it.
void FinishPanel(PanelState& s, GtkWidget* dialog, gint response) {
    gchar* file = response == GTK_RESPONSE_ACCEPT
                      ? gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))
                      : nullptr;
    // With a chosen file /tmp/a/b.txt the folder is /tmp/a; without one it is the folder the user
    // had browsed to. A cancelled panel therefore also remembers its place.
    gchar* folder = file ? g_path_get_dirname(file)
                         : gtk_file_chooser_get_current_folder(GTK_FILE_CHOOSER(dialog));
    if (file) {
        entry_ref ref;
        // A file to be saved may not exist yet, so the target gets the folder as a ref and the
        // name as a string: /tmp/a and b.txt. An open panel sends a ref to the file itself, and
        // sends none if the ref can't be made.
        if (s.save) {
            entry_ref dir;
            get_ref_for_path(folder, &dir);
            gchar* name = g_path_get_basename(file);
            BMessage m(B_SAVE_REQUESTED);
            m.AddRef("directory", &dir);
            m.AddString("name", name);
            s.target.SendMessage(&m);
            g_free(name);
        } else if (get_ref_for_path(file, &ref) == B_OK) {
            BMessage m(B_REFS_RECEIVED);
            m.AddRef("refs", &ref);
            s.target.SendMessage(&m);
        }
    }
    {
        // DeleteFilePanel clears s.panel under this same mutex, so the panel can't be detached
        // between the test and the call. Clearing showing before B_CANCEL goes out lets a target
        // that reacts to it show the panel again.
        std::lock_guard<std::mutex> guard(s.mutex);
        if (folder && s.panel) s.panel->SetPanelDirectory(folder);
        s.showing = false;
    }
    // Sent whenever the panel closes, after the folder is noted.
    s.target.SendMessage(B_CANCEL);
    g_free(file);
    g_free(folder);
}

void OnPanelResponse(GtkDialog* dialog, gint response, gpointer data) {
    auto* rd = static_cast<ResponseData*>(data);
    Closed(GTK_WIDGET(dialog));
    // Cleared first, so that a later hide or delete finds no dialog to answer. The widget is
    // destroyed last because FinishPanel still reads the file and folder from it.
    rd->state->dialog = nullptr;
    FinishPanel(*rd->state, GTK_WIDGET(dialog), response);
    gtk_widget_destroy(GTK_WIDGET(dialog));
}

// Runs when the signal handler's closure is released, which follows the dialog's destruction, and
// gives up the handler's share of the state.
void FreeResponseData(gpointer data, GClosure*) {
    delete static_cast<ResponseData*>(data);
}

} // namespace

void kit::backend::ShowFilePanel(BFilePanel* panel) {
    auto state = StateOf(panel);
    entry_ref dir;
    panel->GetPanelDirectory(&dir);
    // Title and folder are copied in the calling thread, since the panel may be deleted before the
    // interface thread builds the dialog.
    const std::string title = FilePanelAccess::Title(panel);
    {
        std::lock_guard<std::mutex> guard(state->mutex);
        // A panel has at most one dialog: a second call while it is showing, or still queued to
        // show, does nothing.
        if (state->showing) return;
        state->showing = true;
        state->target = FilePanelAccess::Target(panel);
        state->save = panel->PanelMode() == B_SAVE_PANEL;
    }
    if (!kit::gtk::EnsureGtk() && !OnInterfaceThread()) {
        state->showing = false;
        state->target.SendMessage(B_CANCEL);
        return;
    }
    kit::gtk::RunOnInterface([state, dir, title] {
        // If questions were closed while this was queued, no dialog appears, but the target still
        // gets the B_CANCEL that ends a panel. The flag is reset in its own block so that the
        // mutex is free before the message is sent.
        if (QuestionsClosed()) {
            {
                std::lock_guard<std::mutex> guard(state->mutex);
                state->showing = false;
            }
            state->target.SendMessage(B_CANCEL);
            return;
        }
        // Read without the mutex: save is written only while showing is false, and showing has
        // been true since before this work was queued.
        const bool save = state->save;
        GtkWidget* dialog = gtk_file_chooser_dialog_new(
            title.c_str(), kit::gtk::KeyWindow(),
            save ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN, "_Cancel",
            GTK_RESPONSE_CANCEL, save ? "_Save" : "_Open", GTK_RESPONSE_ACCEPT, nullptr);
        GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
        gtk_file_chooser_set_local_only(chooser, TRUE);
        gtk_file_chooser_set_select_multiple(chooser, FALSE);
        if (!dir.path.empty()) gtk_file_chooser_set_current_folder(chooser, dir.path.c_str());
        if (save) gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
        gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
        // The handler owns a ResponseData with its own share of the state, so the response can be
        // handled even after the panel has left gPanels.
        g_signal_connect_data(dialog, "response", G_CALLBACK(OnPanelResponse),
                              new ResponseData{state}, FreeResponseData, GConnectFlags(0));
        state->dialog = dialog;
        Opened(dialog);
        gtk_window_present(GTK_WINDOW(dialog));
    });
}

void kit::backend::HideFilePanel(BFilePanel* panel) {
    auto state = StateOf(panel);
    kit::gtk::RunOnInterface([state] {
        // Hiding takes the same path as the Cancel button: OnPanelResponse notes the folder, sends
        // B_CANCEL and destroys the dialog. With no dialog open it does nothing.
        if (state->dialog) gtk_dialog_response(GTK_DIALOG(state->dialog), GTK_RESPONSE_CANCEL);
    });
}

void kit::backend::DeleteFilePanel(BFilePanel* panel) {
    std::shared_ptr<PanelState> state;
    {
        std::lock_guard<std::mutex> guard(gPanelsMutex);
        auto it = gPanels.find(panel);
        if (it == gPanels.end()) return;
        state = it->second;
        gPanels.erase(it);
    }
    // The flag is copied out so that the mutex is released before the dialog is answered. On the
    // interface thread the response runs at once and reaches FinishPanel, which locks the same
    // mutex; holding it here would deadlock.
    bool showing;
    {
        std::lock_guard<std::mutex> guard(state->mutex);
        state->panel = nullptr;
        showing = state->showing;
    }
    if (showing)
        kit::gtk::RunOnInterface([state] {
            if (state->dialog) gtk_dialog_response(GTK_DIALOG(state->dialog), GTK_RESPONSE_CANCEL);
        });
}

void kit::backend::CloseAllQuestions() {
    kit::gtk::RunOnInterface([] {
        // Walks a copy, because the response handlers call Closed, which erases from gOpenDialogs
        // during the loop. The delete-event response is negative, so alerts answer -1 and panels
        // end as cancelled.
        for (GtkWidget* d : std::vector<GtkWidget*>(gOpenDialogs))
            gtk_dialog_response(GTK_DIALOG(d), GTK_RESPONSE_DELETE_EVENT);
    });
}

// --- pop-up menus -------------------------------------------------------------------

namespace {

struct ItemAction {
    BMessage message;
    BMessenger target;
};

void OnItemActivate(GtkMenuItem*, gpointer data) {
    auto* a = static_cast<ItemAction*>(data);
    a->target.SendMessage(&a->message);
}

void FreeItemAction(gpointer data, GClosure*) {
    delete static_cast<ItemAction*>(data);
}

// Runs from the main loop once it is idle; G_SOURCE_REMOVE keeps it from being called again with
// the destroyed menu.
gboolean DestroyMenu(gpointer menu) {
    gtk_widget_destroy(GTK_WIDGET(menu));
    return G_SOURCE_REMOVE;
}

void OnMenuDeactivate(GtkMenuShell* menu, gpointer) {
    // After the chosen item's "activate", which follows.
    g_idle_add(DestroyMenu, menu);
}

} // namespace

namespace {

// Builds the GTK menu for a kit menu, calling itself for submenus. The result holds copies of
// labels, messages and targets and does not refer back to the kit menu.
GtkWidget* MenuOf(const BPopUpMenu* menu) {
    GtkWidget* gtkMenu = gtk_menu_new();
    GSList* group = nullptr; // of the radio items
    for (int32 i = 0; i < menu->CountItems(); ++i) {
        const BMenuItem* item = menu->ItemAt(i);
        GtkWidget* w;
        if (item->IsSeparator()) {
            w = gtk_separator_menu_item_new();
        } else {
            if (menu->IsRadioMode() && !item->Submenu()) {
                w = gtk_radio_menu_item_new_with_label(group, item->Label());
                // Adding an item changes the head of the group's list, so the group is fetched
                // again for the next radio item.
                group = gtk_radio_menu_item_get_group(GTK_RADIO_MENU_ITEM(w));
            } else if (item->IsMarked()) {
                w = gtk_check_menu_item_new_with_label(item->Label());
            } else {
                w = gtk_menu_item_new_with_label(item->Label());
            }
            // Radio items are check items too, so both kinds get their mark here. This has to come
            // before "activate" is connected: setting the mark emits that signal, and the item's
            // message would be sent while the menu is being built.
            if (GTK_IS_CHECK_MENU_ITEM(w))
                gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(w), item->IsMarked());
            if (*item->KeyLabel()) {
                guint key = 0;
                GdkModifierType mods = GdkModifierType(0);
                // Turns a text such as "<Control>s" into a key and modifiers; key is 0 when it
                // can't be parsed, and then no shortcut is drawn. The label only displays the
                // shortcut, it does not make the key work.
                gtk_accelerator_parse(item->KeyLabel(), &key, &mods);
                GtkWidget* label = gtk_bin_get_child(GTK_BIN(w));
                if (key && GTK_IS_ACCEL_LABEL(label))
                    gtk_accel_label_set_accel(GTK_ACCEL_LABEL(label), key, mods);
            }
            gtk_widget_set_sensitive(w, item->IsEnabled());
            if (item->Submenu()) {
                gtk_menu_item_set_submenu(GTK_MENU_ITEM(w), MenuOf(item->Submenu()));
            } else if (item->Message()) {
                // Copies: the menu object may be gone when the item is chosen.
                g_signal_connect_data(w, "activate", G_CALLBACK(OnItemActivate),
                                      new ItemAction{*item->Message(), item->Target()},
                                      FreeItemAction, GConnectFlags(0));
            }
        }
        gtk_menu_shell_append(GTK_MENU_SHELL(gtkMenu), w);
    }
    return gtkMenu;
}

} // namespace

// Returns as soon as the menu is up; the choice arrives later as the item's message. The point is
// not used, the menu opens at the pointer. From other threads the call does nothing.
void kit::backend::ShowMenu(const BPopUpMenu* menu, BPoint) {
    if (!OnInterfaceThread()) return;
    GtkWidget* gtkMenu = MenuOf(menu);
    g_signal_connect(gtkMenu, "deactivate", G_CALLBACK(OnMenuDeactivate), nullptr);
    gtk_widget_show_all(gtkMenu);
    gtk_menu_popup_at_pointer(GTK_MENU(gtkMenu), nullptr);
}

// --- the notice ---------------------------------------------------------------------

namespace {

// The notice open now and its texts (interface thread only).
GtkWidget* gNotice = nullptr;
// One entry for each paragraph of the open notice, emptied when it is dismissed so that the next
// notice starts afresh.
std::vector<std::string> gNoticeTexts;

void OnNoticeResponse(GtkDialog* dialog, gint, gpointer) {
    gtk_widget_destroy(GTK_WIDGET(dialog));
    gNotice = nullptr;
    gNoticeTexts.clear();
}

} // namespace

void kit::backend::ShowNotice(const std::string& text) {
    Post([text] {
        if (!kit::gtk::EnsureGtk()) return;
        // A text that contains the last one replaces it, so a growing report is not repeated: "a"
        // followed by "a, b" leaves just "a, b". Any other text is added below, after a blank
        // line.
        if (!gNoticeTexts.empty() && text.find(gNoticeTexts.back()) != std::string::npos)
            gNoticeTexts.back() = text;
        else
            gNoticeTexts.push_back(text);
        std::string all;
        for (const std::string& t : gNoticeTexts)
            all += (all.empty() ? "" : "\n\n") + t;
        // An open notice is reused and its text replaced, so several messages share one dialog
        // instead of piling up.
        if (!gNotice) {
            gNotice = gtk_message_dialog_new(kit::gtk::KeyWindow(), GtkDialogFlags(0),
                                             GTK_MESSAGE_WARNING, GTK_BUTTONS_OK, "%s", "");
            gtk_window_set_title(GTK_WINDOW(gNotice), "Qelo message");
            gtk_window_set_position(GTK_WINDOW(gNotice), GTK_WIN_POS_CENTER);
            g_signal_connect(gNotice, "response", G_CALLBACK(OnNoticeResponse), nullptr);
        }
        g_object_set(gNotice, "text", all.c_str(), nullptr);
        gtk_window_present(GTK_WINDOW(gNotice));
    });
}
