// The desktop's list of recently used files (on the desktop backend
// GtkRecentManager, so the file chooser and the desktop show them too).
#pragma once

#include <string>
#include <vector>

namespace kit {

// Adds the file (a path relative to the working folder, or absolute) with
// its MIME type under the application's name. Any thread; never fails
// visibly.
void AddRecentFile(const char* path, const char* mimeType);
// Qelo's recent files, newest first, at most `count` (the desktop's list on
// the desktop backend, read on the interface thread; the files added in
// this process on the headless one), each once, as local paths.
std::vector<std::string> RecentFiles(size_t count);
// The files added in this process, oldest first (for tests).
std::vector<std::string> RecentFilesAdded();

} // namespace kit
