/* A window that a file can be dragged from, as from a file manager: it is
 * filled with one colour (#FF00FF) so that a test finds it on a screenshot,
 * and a drag started anywhere in it carries the file named on the command
 * line as text/uri-list. It runs on whichever display GTK opens (Wayland
 * with GDK_BACKEND=wayland) and ends when its window is closed or after five
 * minutes. Usage: drag_source FILE */
#include <gtk/gtk.h>

static void on_get(GtkWidget *widget, GdkDragContext *context, GtkSelectionData *data,
                   guint info, guint time, gpointer uri) {
    (void)widget, (void)context, (void)info, (void)time;
    gchar *uris[] = {uri, NULL};
    gtk_selection_data_set_uris(data, uris);
}

static gboolean on_draw(GtkWidget *widget, cairo_t *cr, gpointer unused) {
    (void)widget, (void)unused;
    cairo_set_source_rgb(cr, 1, 0, 1);
    cairo_paint(cr);
    return TRUE;
}

int main(int argc, char **argv) {
    if (argc != 2 || !gtk_init_check(&argc, &argv)) return 2;
    gchar *uri = g_filename_to_uri(argv[1], NULL, NULL);
    if (!uri) return 2;
    GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "drag source");
    gtk_window_set_default_size(GTK_WINDOW(window), 200, 150);
    GtkWidget *area = gtk_drawing_area_new();
    gtk_container_add(GTK_CONTAINER(window), area);
    gtk_drag_source_set(area, GDK_BUTTON1_MASK, NULL, 0, GDK_ACTION_COPY);
    gtk_drag_source_add_uri_targets(area);
    g_signal_connect(area, "drag-data-get", G_CALLBACK(on_get), uri);
    g_signal_connect(area, "draw", G_CALLBACK(on_draw), NULL);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
    g_timeout_add_seconds(300, (GSourceFunc)gtk_main_quit, NULL);
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
