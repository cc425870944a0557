// The desktop backend: GTK 3 serves every window from the interface thread
// (the thread that runs the application). Work that other threads ask for
// is handed to it through idle sources. Each window is a GtkWindow holding
// a drawing area that shows the window's picture; key, mouse, focus, move,
// resize and close events become the kit's notifications.
//
// On Wayland the compositor alone places windows and tells no client where
// they are: moves are neither asked for nor reported there, so a window's
// frame keeps the place it was given (and a saved place stays as it was).
// Wayland compositors also give the keyboard to windows that ask never to
// take it; such a window passes its keys on to the window that had them.
#include "host/kit/Backend.h"
#include "host/kit/InterfaceDefs.h"
#include "host/kit/KeyCodes.h"
#include "host/kit/View.h"
#include "host/kit/gtk/GtkInternal.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <gdk/gdkkeysyms.h>
#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif
#include <mutex>
#include <thread>
#include <vector>

struct BWindow::Peer {
    BWindow* window; // null once the window is gone
    GtkWidget* gtkWindow = nullptr;
    GtkWidget* area = nullptr;
    guint pulseSource = 0;
    bool scaled = false; // B_SCALED_PICTURE
    std::mutex mutex;    // guards the two below
    BRect pending;       // picture changes not yet passed to GTK
    bool scheduled = false;
};

namespace {

// Where a scaled picture is shown in its drawing area: by the largest whole
// multiple that fits (at least 1), or scaled down to fit, centred.
struct Placement {
    double factor = 1;
    int x = 0, y = 0, width = 0, height = 0;
};

Placement Place(GtkWidget* area, const BWindow::Picture& picture) {
    Placement p;
    const int areaWidth = gtk_widget_get_allocated_width(area);
    const int areaHeight = gtk_widget_get_allocated_height(area);
    if (picture.width < 1 || picture.height < 1 || areaWidth < 1 || areaHeight < 1) return p;
    // A window a pixel or two short of a whole multiple still shows it
    // (the picture's outermost border pixels are cut).
    const double fit =
        std::min(double(areaWidth + 2) / picture.width, double(areaHeight + 2) / picture.height);
    p.factor = fit >= 1 ? std::floor(fit) : fit;
    p.width = int(std::lround(picture.width * p.factor));
    p.height = int(std::lround(picture.height * p.factor));
    p.x = (areaWidth - p.width) / 2;
    p.y = (areaHeight - p.height) / 2;
    return p;
}

std::atomic<bool> gGtkReady{false};
std::thread::id gInterfaceThread;
// The window that last took the keyboard focus of those that may
// (interface thread only).
BWindow::Peer* gKeyWindow = nullptr;

// False on Wayland, where windows cannot be placed by their program.
bool WindowPlacesKnown() {
#ifdef GDK_WINDOWING_WAYLAND
    return !GDK_IS_WAYLAND_DISPLAY(gdk_display_get_default());
#else
    return true;
#endif
}

bool AvoidsFocus(const BWindow::Peer* peer) {
    return peer->window && (peer->window->Flags() & B_AVOID_FOCUS);
}

// Where the keys typed in a window go: to itself, or from a window that
// should never have had them, to the one that had them last.
BWindow::Peer* KeyWindowFor(BWindow::Peer* peer) {
    if (AvoidsFocus(peer) && gKeyWindow && gKeyWindow->window) return gKeyWindow;
    return peer;
}

void MoveGtkWindow(GtkWidget* window, BPoint where) {
    if (WindowPlacesKnown()) gtk_window_move(GTK_WINDOW(window), int(where.x), int(where.y));
}

gboolean RunPosted(gpointer data) {
    (*static_cast<std::function<void()>*>(data))();
    return G_SOURCE_REMOVE;
}

void DeletePosted(gpointer data) {
    delete static_cast<std::function<void()>*>(data);
}

// --- events ---------------------------------------------------------------------

// The bytes of a key event as the views expect them (see InterfaceDefs.h).
std::string BytesForEvent(const GdkEventKey* event) {
    switch (event->keyval) {
    case GDK_KEY_BackSpace: return "\x08";
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_ISO_Enter: return "\n";
    case GDK_KEY_Tab:
    case GDK_KEY_ISO_Left_Tab:
    case GDK_KEY_KP_Tab: return "\t";
    case GDK_KEY_Escape: return "\x1b";
    case GDK_KEY_Left:
    case GDK_KEY_KP_Left: return "\x1c";
    case GDK_KEY_Right:
    case GDK_KEY_KP_Right: return "\x1d";
    case GDK_KEY_Up:
    case GDK_KEY_KP_Up: return "\x1e";
    case GDK_KEY_Down:
    case GDK_KEY_KP_Down: return "\x1f";
    case GDK_KEY_Insert:
    case GDK_KEY_KP_Insert: return "\x05";
    case GDK_KEY_Delete:
    case GDK_KEY_KP_Delete: return "\x7f";
    case GDK_KEY_Home:
    case GDK_KEY_KP_Home: return "\x01";
    case GDK_KEY_End:
    case GDK_KEY_KP_End: return "\x04";
    case GDK_KEY_Page_Up:
    case GDK_KEY_KP_Page_Up: return "\x0b";
    case GDK_KEY_Page_Down:
    case GDK_KEY_KP_Page_Down: return "\x0c";
    case GDK_KEY_Print:
    case GDK_KEY_Caps_Lock:
    case GDK_KEY_Scroll_Lock:
    case GDK_KEY_Pause:
    case GDK_KEY_Break:
    case GDK_KEY_Sys_Req: return "\x10";
    default: break;
    }
    if (event->keyval >= GDK_KEY_F1 && event->keyval <= GDK_KEY_F12) return "\x10";
    gunichar c = gdk_keyval_to_unicode(event->keyval);
    if (!c) return "";
    // Control with a letter types the control character, as it always has.
    if ((event->state & GDK_CONTROL_MASK) && c < 128 && g_ascii_isalpha(char(c)))
        c = gunichar(g_ascii_toupper(char(c)) & 0x1F);
    char utf8[8] = {};
    g_unichar_to_utf8(c, utf8);
    return utf8;
}

// The ASCII character the key types without modifiers (in the current
// layout), 0 for none.
int32 RawCharForEvent(const GdkEventKey* event) {
    guint keyval = 0;
    GdkKeymap* keymap = gdk_keymap_get_for_display(gdk_display_get_default());
    const auto plain = GdkModifierType(event->state & ~(GDK_SHIFT_MASK | GDK_LOCK_MASK));
    if (!gdk_keymap_translate_keyboard_state(keymap, event->hardware_keycode, plain, event->group,
                                             &keyval, nullptr, nullptr, nullptr))
        return 0;
    const gunichar c = gdk_keyval_to_unicode(keyval);
    return c > ' ' && c < 0x7F ? int32(c) : 0;
}

uint32 LockState(guint state) {
    uint32 locks = 0;
    if (state & GDK_LOCK_MASK) locks |= B_CAPS_LOCK;
    if (state & GDK_MOD2_MASK) locks |= B_NUM_LOCK;
    return locks;
}

gboolean OnKey(GtkWidget*, GdkEventKey* event, gpointer data) {
    auto* peer = KeyWindowFor(static_cast<BWindow::Peer*>(data));
    if (!peer->window) return TRUE;
    const bool down = event->type == GDK_KEY_PRESS;
    const int32 raw =
        event->hardware_keycode >= 8 ? kit::RawKeyForEvdev(event->hardware_keycode - 8) : 0;
    uint32 state = (modifiers() & ~(B_CAPS_LOCK | B_NUM_LOCK)) | LockState(event->state);
    // The event's state (before this key) corrects a release missed while
    // another window had the focus.
    if (!(event->state & GDK_SHIFT_MASK))
        state &= ~(B_SHIFT_KEY | B_LEFT_SHIFT_KEY | B_RIGHT_SHIFT_KEY);
    if (!(event->state & GDK_CONTROL_MASK))
        state &= ~(B_CONTROL_KEY | B_LEFT_CONTROL_KEY | B_RIGHT_CONTROL_KEY);
    if (kit::ModifierForRawKey(raw)) {
        kit::SetModifierState(kit::ApplyModifierKey(state, raw, down));
        return TRUE;
    }
    kit::SetModifierState(state);
    // A key goes up with the bytes it went down with, whatever the modifiers
    // did in between (shift let go first must not leave a key held).
    // By the hardware key code, so that a key without a raw code (one that
    // xdotool maps to a character for a moment) goes up too.
    static std::string downBytes[256];
    std::string bytes = BytesForEvent(event);
    const guint16 hardware = event->hardware_keycode;
    if (hardware < 256) {
        if (down)
            downBytes[hardware] = bytes;
        else if (!downBytes[hardware].empty())
            bytes = std::move(downBytes[hardware]);
        if (!down) downBytes[hardware].clear();
    }
    if (!bytes.empty())
        peer->window->DispatchKey(down, bytes.c_str(), raw, state, RawCharForEvent(event));
    return TRUE; // the keys are the emulator's: no focus moves, no mnemonics
}

gboolean OnButton(GtkWidget*, GdkEventButton* event, gpointer data) {
    auto* peer = static_cast<BWindow::Peer*>(data);
    if (!peer->window || event->type != GDK_BUTTON_PRESS) return FALSE;
    const uint32 buttons = event->button == 1   ? uint32(B_PRIMARY_MOUSE_BUTTON)
                           : event->button == 3 ? B_SECONDARY_MOUSE_BUTTON
                           : event->button == 2 ? B_TERTIARY_MOUSE_BUTTON
                                                : 0u;
    BPoint where(float(event->x), float(event->y));
    if (peer->scaled && peer->window->Lock()) { // back to picture pixels
        const Placement p = Place(peer->area, peer->window->GetPicture());
        where = BPoint(float((event->x - p.x) / p.factor), float((event->y - p.y) / p.factor));
        peer->window->Unlock();
    }
    if (buttons) peer->window->DispatchMouseDown(where, buttons, 1);
    return TRUE;
}

gboolean OnDraw(GtkWidget*, cairo_t* cr, gpointer data) {
    auto* peer = static_cast<BWindow::Peer*>(data);
    BWindow* w = peer->window;
    if (!w || !w->Lock()) return TRUE;
    BWindow::Picture& picture = w->EditPicture();
    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(picture.pixels.data()), CAIRO_FORMAT_RGB24, picture.width,
        picture.height, picture.width * 4);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    if (peer->scaled) {
        // Scaled once, here, into the surface GTK shows.
        const Placement p = Place(peer->area, picture);
        const int areaWidth = gtk_widget_get_allocated_width(peer->area);
        const int areaHeight = gtk_widget_get_allocated_height(peer->area);
        if (p.width < areaWidth || p.height < areaHeight) {
            const uint32 corner = picture.pixels.empty() ? 0 : picture.pixels[0];
            cairo_set_source_rgb(cr, ((corner >> 16) & 0xFF) / 255.0,
                                 ((corner >> 8) & 0xFF) / 255.0, (corner & 0xFF) / 255.0);
            cairo_rectangle(cr, 0, 0, areaWidth, p.y);
            cairo_rectangle(cr, 0, p.y + p.height, areaWidth, areaHeight - p.y - p.height);
            cairo_rectangle(cr, 0, p.y, p.x, p.height);
            cairo_rectangle(cr, p.x + p.width, p.y, areaWidth - p.x - p.width, p.height);
            cairo_fill(cr);
        }
        cairo_translate(cr, p.x, p.y);
        cairo_scale(cr, p.factor, p.factor);
        cairo_set_source_surface(cr, surface, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr),
                                 p.factor >= 1 ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_GOOD);
        cairo_rectangle(cr, 0, 0, picture.width, picture.height);
        cairo_fill(cr);
    } else {
        cairo_set_source_surface(cr, surface, 0, 0);
        cairo_paint(cr);
    }
    cairo_surface_destroy(surface);
    w->Unlock();
    return TRUE;
}

gboolean OnConfigure(GtkWidget* widget, GdkEventConfigure*, gpointer data) {
    auto* peer = static_cast<BWindow::Peer*>(data);
    if (peer->window && gtk_widget_get_visible(widget) && WindowPlacesKnown()) {
        gint x = 0, y = 0;
        gtk_window_get_position(GTK_WINDOW(widget), &x, &y);
        peer->window->SystemMoved(BPoint(float(x), float(y)));
    }
    return FALSE;
}

void OnSizeAllocate(GtkWidget*, GdkRectangle* allocation, gpointer data) {
    auto* peer = static_cast<BWindow::Peer*>(data);
    if (peer->window && !peer->scaled)
        peer->window->SystemResized(allocation->width, allocation->height);
}

// Files dropped from a file manager (text/uri-list): the local ones.
void OnDragDataReceived(GtkWidget*, GdkDragContext* context, gint, gint, GtkSelectionData* data,
                        guint, guint time, gpointer user) {
    auto* peer = static_cast<BWindow::Peer*>(user);
    std::vector<std::string> paths;
    if (gchar** uris = gtk_selection_data_get_uris(data)) {
        for (gchar** uri = uris; *uri; ++uri)
            if (gchar* path = g_filename_from_uri(*uri, nullptr, nullptr)) {
                paths.push_back(path);
                g_free(path);
            }
        g_strfreev(uris);
    }
    gtk_drag_finish(context, !paths.empty(), FALSE, time);
    if (peer->window) peer->window->DispatchDroppedFiles(paths);
}

gboolean OnWindowState(GtkWidget*, GdkEventWindowState* event, gpointer data) {
    auto* peer = static_cast<BWindow::Peer*>(data);
    if (peer->window && (event->changed_mask & GDK_WINDOW_STATE_FULLSCREEN))
        peer->window->SystemFullScreen(event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN);
    return FALSE;
}

gboolean OnFocus(GtkWidget*, GdkEventFocus* event, gpointer data) {
    auto* peer = static_cast<BWindow::Peer*>(data);
    if (!event->in) // keys let go elsewhere are never seen here
        kit::SetModifierState(modifiers() & (B_CAPS_LOCK | B_NUM_LOCK));
    if (AvoidsFocus(peer)) {
        // Given the keyboard all the same: its keys go on to the window that
        // had them, which stays the active one.
        BWindow::Peer* target = KeyWindowFor(peer);
        if (target != peer && event->in) target->window->SystemActivated(true);
        return FALSE;
    }
    if (event->in) gKeyWindow = peer;
    if (peer->window) peer->window->SystemActivated(event->in != 0);
    return FALSE;
}

gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer data) {
    auto* peer = static_cast<BWindow::Peer*>(data);
    if (peer->window) peer->window->SystemCloseRequested();
    return TRUE; // the window decides in QuitRequested
}

gboolean OnPulse(gpointer data) {
    auto* peer = static_cast<BWindow::Peer*>(data);
    if (!peer->window) {
        peer->pulseSource = 0;
        return G_SOURCE_REMOVE;
    }
    peer->window->DispatchPulse();
    return G_SOURCE_CONTINUE;
}

gboolean OnMap(GtkWidget*, GdkEvent*, gpointer) {
    kit::NoteWindowMapped();
    return FALSE;
}

void CreateGtkWindow(BWindow::Peer* peer) {
    if (!kit::gtk::EnsureGtk() || !peer->window) return;
    BWindow* w = peer->window;
    const BRect frame = w->Frame();
    const int width = int(frame.Width() + 1.5f), height = int(frame.Height() + 1.5f);
    GtkWidget* win = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(win), w->Title());
    const bool resizable = !(w->Flags() & B_NOT_RESIZABLE);
    gtk_window_set_resizable(GTK_WINDOW(win), resizable);
    if (w->Look() == B_FLOATING_WINDOW_LOOK)
        gtk_window_set_type_hint(GTK_WINDOW(win), GDK_WINDOW_TYPE_HINT_UTILITY);
    if (w->Flags() & B_AVOID_FOCUS) {
        gtk_window_set_accept_focus(GTK_WINDOW(win), FALSE);
        gtk_window_set_focus_on_map(GTK_WINDOW(win), FALSE);
    }
    GtkWidget* area = gtk_drawing_area_new();
    peer->scaled = (w->Flags() & B_SCALED_PICTURE) != 0;
    if (peer->scaled) {
        // Any size down to half the picture's; the picture keeps its aspect
        // inside. (An aspect hint lets window managers round the opening
        // size a pixel short of a whole multiple.)
        gtk_widget_set_size_request(area, std::max(1, width / 2), std::max(1, height / 2));
        gtk_window_set_default_size(GTK_WINDOW(win), width, height);
    } else if (resizable) {
        gtk_widget_set_size_request(area, 1, 1);
        gtk_window_set_default_size(GTK_WINDOW(win), width, height);
    } else {
        gtk_widget_set_size_request(area, width, height);
    }
    gtk_widget_add_events(area, GDK_BUTTON_PRESS_MASK);
    gtk_widget_add_events(win, GDK_KEY_PRESS_MASK | GDK_KEY_RELEASE_MASK | GDK_FOCUS_CHANGE_MASK |
                                   GDK_STRUCTURE_MASK);
    g_signal_connect(area, "draw", G_CALLBACK(OnDraw), peer);
    g_signal_connect(area, "button-press-event", G_CALLBACK(OnButton), peer);
    g_signal_connect(area, "size-allocate", G_CALLBACK(OnSizeAllocate), peer);
    if (peer->scaled) { // the main window takes dropped files
        gtk_drag_dest_set(area, GTK_DEST_DEFAULT_ALL, nullptr, 0, GDK_ACTION_COPY);
        gtk_drag_dest_add_uri_targets(area);
        g_signal_connect(area, "drag-data-received", G_CALLBACK(OnDragDataReceived), peer);
    }
    g_signal_connect(win, "key-press-event", G_CALLBACK(OnKey), peer);
    g_signal_connect(win, "key-release-event", G_CALLBACK(OnKey), peer);
    g_signal_connect(win, "configure-event", G_CALLBACK(OnConfigure), peer);
    g_signal_connect(win, "focus-in-event", G_CALLBACK(OnFocus), peer);
    g_signal_connect(win, "focus-out-event", G_CALLBACK(OnFocus), peer);
    g_signal_connect(win, "delete-event", G_CALLBACK(OnDelete), peer);
    g_signal_connect(win, "window-state-event", G_CALLBACK(OnWindowState), peer);
    g_signal_connect(win, "map-event", G_CALLBACK(OnMap), peer);
    gtk_container_add(GTK_CONTAINER(win), area);
    gtk_widget_show(area);
    MoveGtkWindow(win, frame.LeftTop());
    peer->gtkWindow = win;
    peer->area = area;
}

} // namespace

// --- the interface thread ---------------------------------------------------------

bool kit::gtk::EnsureGtk() {
    if (gGtkReady) return true;
    // Everything is drawn into image surfaces; GL would only load a driver
    // (tens of megabytes with a software one) for nothing. The user's own
    // setting, if any, wins.
    setenv("GDK_GL", "disable", 0);
    if (!gtk_init_check(nullptr, nullptr)) return false;
    gInterfaceThread = std::this_thread::get_id();
    gGtkReady = true;
    return true;
}

GtkWindow* kit::gtk::KeyWindow() {
    return gKeyWindow && gKeyWindow->window && gKeyWindow->gtkWindow
               ? GTK_WINDOW(gKeyWindow->gtkWindow)
               : nullptr;
}

void kit::gtk::RunOnInterface(std::function<void()> fn) {
    if (kit::backend::OnInterfaceThread())
        fn();
    else
        kit::backend::Post(std::move(fn));
}

void kit::backend::Post(std::function<void()> fn) {
    g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, RunPosted, new std::function<void()>(std::move(fn)),
                    DeletePosted);
}

bool kit::backend::OnInterfaceThread() {
    return gGtkReady && std::this_thread::get_id() == gInterfaceThread;
}

void kit::backend::RunLoop() {
    if (!kit::gtk::EnsureGtk()) {
        std::fprintf(stderr, "cannot open the display (is DISPLAY or WAYLAND_DISPLAY set?)\n");
        std::exit(1);
    }
    gtk_main();
}

void kit::backend::QuitLoop() {
    if (OnInterfaceThread())
        gtk_main_quit();
    else
        Post([] { gtk_main_quit(); });
}

// --- windows ------------------------------------------------------------------------

BWindow::Peer* kit::backend::NewWindow(BWindow* window) {
    auto* peer = new BWindow::Peer;
    peer->window = window;
    kit::gtk::RunOnInterface([peer] { CreateGtkWindow(peer); });
    return peer;
}

void kit::backend::DeleteWindow(BWindow::Peer* peer) {
    if (!peer) return;
    peer->window = nullptr;
    kit::gtk::RunOnInterface([peer] {
        if (gKeyWindow == peer) gKeyWindow = nullptr;
        if (peer->pulseSource) g_source_remove(peer->pulseSource);
        if (peer->gtkWindow) gtk_widget_destroy(peer->gtkWindow);
        peer->gtkWindow = peer->area = nullptr;
        // Work posted for this window before now may still be queued.
        Post([peer] { delete peer; });
    });
}

void kit::backend::ShowWindow(BWindow::Peer* peer, bool show) {
    kit::gtk::RunOnInterface([peer, show] {
        if (!peer->gtkWindow || !peer->window) return;
        if (show) {
            MoveGtkWindow(peer->gtkWindow, peer->window->Frame().LeftTop());
            gtk_widget_show(peer->gtkWindow);
        } else {
            gtk_widget_hide(peer->gtkWindow);
        }
    });
}

void kit::backend::SetWindowTitle(BWindow::Peer* peer, const std::string& title) {
    kit::gtk::RunOnInterface([peer, title] {
        if (peer->gtkWindow) gtk_window_set_title(GTK_WINDOW(peer->gtkWindow), title.c_str());
    });
}

void kit::backend::SetWindowToolTip(BWindow::Peer* peer, const std::string& text) {
    kit::gtk::RunOnInterface([peer, text] {
        if (peer->area)
            gtk_widget_set_tooltip_text(peer->area, text.empty() ? nullptr : text.c_str());
    });
}

void kit::backend::MoveWindow(BWindow::Peer* peer, BPoint where) {
    kit::gtk::RunOnInterface([peer, where] {
        if (peer->gtkWindow) MoveGtkWindow(peer->gtkWindow, where);
        if (peer->window) peer->window->SystemMoved(where);
    });
}

void kit::backend::ResizeWindow(BWindow::Peer* peer, int32 width, int32 height) {
    kit::gtk::RunOnInterface([peer, width, height] {
        if (!peer->gtkWindow) return;
        if (gtk_window_get_resizable(GTK_WINDOW(peer->gtkWindow)))
            gtk_window_resize(GTK_WINDOW(peer->gtkWindow), width, height);
        else
            gtk_widget_set_size_request(peer->area, width, height);
    });
}

void kit::backend::SetFullScreen(BWindow::Peer* peer, bool fullScreen) {
    kit::gtk::RunOnInterface([peer, fullScreen] {
        if (!peer->gtkWindow) return;
        if (fullScreen)
            gtk_window_fullscreen(GTK_WINDOW(peer->gtkWindow));
        else
            gtk_window_unfullscreen(GTK_WINDOW(peer->gtkWindow));
    });
}

void kit::backend::SetPulseRate(BWindow::Peer* peer, bigtime_t rate) {
    kit::gtk::RunOnInterface([peer, rate] {
        if (peer->pulseSource) g_source_remove(peer->pulseSource);
        peer->pulseSource = 0;
        if (rate > 0 && peer->window)
            peer->pulseSource =
                g_timeout_add(guint(std::max<bigtime_t>(1, rate / 1000)), OnPulse, peer);
    });
}

void kit::backend::PictureChanged(BWindow::Peer* peer, const BRect& rect) {
    {
        std::lock_guard<std::mutex> guard(peer->mutex);
        peer->pending = peer->pending.IsValid() ? (peer->pending | rect) : rect;
        if (peer->scheduled) return;
        peer->scheduled = true;
    }
    // Coalesced: however often the picture changes, one redraw is queued.
    Post([peer] {
        BRect r;
        {
            std::lock_guard<std::mutex> guard(peer->mutex);
            r = peer->pending;
            peer->pending = BRect();
            peer->scheduled = false;
        }
        if (!peer->area || !r.IsValid()) return;
        if (peer->scaled && peer->window && peer->window->Lock()) {
            const BWindow::Picture& picture = peer->window->GetPicture();
            const Placement p = Place(peer->area, picture);
            const bool edge = r.left <= 0 || r.top <= 0 || r.right >= picture.width - 1 ||
                              r.bottom >= picture.height - 1;
            peer->window->Unlock();
            if (edge) { // the colour around the picture follows its corner
                gtk_widget_queue_draw(peer->area);
                return;
            }
            const int left = int(std::floor(p.x + r.left * p.factor));
            const int top = int(std::floor(p.y + r.top * p.factor));
            const int right = int(std::ceil(p.x + (r.right + 1) * p.factor));
            const int bottom = int(std::ceil(p.y + (r.bottom + 1) * p.factor));
            gtk_widget_queue_draw_area(peer->area, left, top, right - left, bottom - top);
            return;
        }
        gtk_widget_queue_draw_area(peer->area, int(r.left), int(r.top), int(r.Width()) + 1,
                                   int(r.Height()) + 1);
    });
}

void kit::backend::Record(const DrawRecord&) {}
