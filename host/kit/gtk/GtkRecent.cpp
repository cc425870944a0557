// Recent files through GtkRecentManager, on the interface thread.
#include "host/kit/Backend.h"
#include "host/kit/gtk/GtkInternal.h"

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
