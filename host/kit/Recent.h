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
// The files added in this process, oldest first (for tests).
std::vector<std::string> RecentFilesAdded();

} // namespace kit
