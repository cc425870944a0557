// The record of recent files common to both backends (see Recent.h).
#include "host/kit/Recent.h"

#include "host/kit/Backend.h"

#include <algorithm>
#include <mutex>

namespace {
std::mutex gMutex;
std::vector<std::string> gAdded;
} // namespace

void kit::AddRecentFile(const char* path, const char* mimeType) {
    if (!path || !*path) return;
    {
        // The lock covers only the list and is released before the backend call, since
        // RecentFilesOfThisRun takes the same non-recursive mutex.
        std::lock_guard<std::mutex> guard(gMutex);
        gAdded.push_back(path);
    }
    kit::backend::AddRecentFile(path, mimeType ? mimeType : "application/octet-stream");
}

std::vector<std::string> kit::RecentFilesAdded() {
    std::lock_guard<std::mutex> guard(gMutex);
    return gAdded;
}

std::vector<std::string> kit::RecentFiles(size_t count) {
    return kit::backend::RecentFiles(count);
}

// Walks the list backwards and keeps the first sight of each path, so adding a, b, a gives a, b.
// Repeats do not use up the count.
std::vector<std::string> kit::backend::RecentFilesOfThisRun(size_t count) {
    std::lock_guard<std::mutex> guard(gMutex);
    std::vector<std::string> newest;
    for (auto i = gAdded.rbegin(); i != gAdded.rend() && newest.size() < count; ++i)
        if (std::find(newest.begin(), newest.end(), *i) == newest.end()) newest.push_back(*i);
    return newest;
}
