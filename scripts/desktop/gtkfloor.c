/* The floor of a GTK 3 window on this system, for scripts/desktop/measure.sh:
 * gtk_init, one window with a drawing area of the main window's size at
 * scale 3, painted grey; with QELO_VERBOSE set it says, like qelo, how long
 * after main began the window was mapped. Runs until killed.
 * Build: cc gtkfloor.c $(pkg-config --cflags --libs gtk+-3.0) */
#include <gtk/gtk.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static double start;

static double Now(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

static gboolean Mapped(GtkWidget* w, GdkEvent* e, gpointer data) {
    (void)w, (void)e, (void)data;
    if (getenv("QELO_VERBOSE"))
        fprintf(stderr, "floor: window mapped %.1f ms after start-up began\n", Now() - start);
    return FALSE;
}

static gboolean Draw(GtkWidget* w, cairo_t* cr, gpointer data) {
    (void)w, (void)data;
    cairo_set_source_rgb(cr, 0.8, 0.8, 0.8);
    cairo_paint(cr);
    return TRUE;
}

int main(int argc, char** argv) {
    start = Now();
    setenv("GDK_GL", "disable", 0); /* as qelo does */
    gtk_init(&argc, &argv);
    GtkWidget* win = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(win), "GTK floor");
    GtkWidget* area = gtk_drawing_area_new();
    gtk_widget_set_size_request(area, 948, 756);
    g_signal_connect(area, "draw", G_CALLBACK(Draw), NULL);
    g_signal_connect(win, "map-event", G_CALLBACK(Mapped), NULL);
    g_signal_connect(win, "destroy", G_CALLBACK(gtk_main_quit), NULL);
    gtk_container_add(GTK_CONTAINER(win), area);
    gtk_widget_show_all(win);
    gtk_main();
    return 0;
}
