// Recent files through GtkRecentManager, on the interface thread.
#include "host/kit/Backend.h"
#include "host/kit/gtk/GtkInternal.h"

#include <algorithm>

// Records files in the desktop's shared list of recent files and reads back those that this
// program registered. The name given in app_name when adding is the one RecentFiles filters by, so
// the two must stay the same. Adding is passed to the interface thread and may finish after the
// call returns, while reading off that thread or without a display falls back to the list of this
// run.
void kit::backend::AddRecentFile(const std::string& path, const std::string& mimeType) {
    kit::gtk::RunOnInterface([path, mimeType] {
        if (!kit::gtk::EnsureGtk()) return;
        GFile* file = g_file_new_for_commandline_arg(path.c_str());
        gchar* uri = g_file_get_uri(file);
        g_object_unref(file);
        GtkRecentData data = {};
        data.mime_type = const_cast<gchar*>(mimeType.c_str());
        data.app_name = const_cast<gchar*>("Qelo");
        data.app_exec = const_cast<gchar*>("qelo %f");
        gtk_recent_manager_add_full(gtk_recent_manager_get_default(), uri, &data);
        g_free(uri);
    });
}

std::vector<std::string> kit::backend::RecentFiles(size_t count) {
    if (!OnInterfaceThread() || !kit::gtk::EnsureGtk()) return RecentFilesOfThisRun(count);
    struct Entry {
        time_t used;
        std::string path;
    };
    // All matches are collected before count is applied, since the manager's list is not taken to
    // be in order of time.
    std::vector<Entry> entries;
    GList* items = gtk_recent_manager_get_items(gtk_recent_manager_get_default());
    for (GList* i = items; i; i = i->next) {
        GtkRecentInfo* info = static_cast<GtkRecentInfo*>(i->data);
        if (gtk_recent_info_has_application(info, "Qelo") && gtk_recent_info_is_local(info)) {
            // Null when the URI can't be turned into a file name; such an entry is left out.
            if (gchar* path =
                    g_filename_from_uri(gtk_recent_info_get_uri(info), nullptr, nullptr)) {
                entries.push_back({gtk_recent_info_get_modified(info), path});
                g_free(path);
            }
        }
        // The list comes with a reference to each item, so every item is released here, matching
        // or not, and the list itself after the loop.
        gtk_recent_info_unref(info);
    }
    g_list_free(items);
    // Newest first, with ties left in the manager's order. Times 10, 30 and 20 with a count of 2
    // give the files of 30 and 20.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.used > b.used; });
    std::vector<std::string> paths;
    for (const Entry& e : entries) {
        if (paths.size() >= count) break;
        paths.push_back(e.path);
    }
    return paths;
}
