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

} // namespace kit::gtk
