// Shared by the desktop backend's files: running work on the GTK thread.
#pragma once

#include <functional>
#include <gtk/gtk.h>

namespace kit::gtk {

// Initialises GTK once (on the calling thread, which becomes the interface
// thread). False when there is no display.
bool EnsureGtk();
// Runs fn on the interface thread: at once when called there, later otherwise.
void RunOnInterface(std::function<void()> fn);
// The program's window that last had the keyboard (null for none): the
// parent of dialogs, which compositors then place over it and give the
// keyboard back to when they close (interface thread).
GtkWindow* KeyWindow();

} // namespace kit::gtk
