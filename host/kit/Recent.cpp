// The record of recent files common to both backends (see Recent.h).
#include "host/kit/Recent.h"

#include "host/kit/Backend.h"

#include <mutex>

namespace {
std::mutex gMutex;
std::vector<std::string> gAdded;
} // namespace

void kit::AddRecentFile(const char* path, const char* mimeType) {
    if (!path || !*path) return;
    {
        std::lock_guard<std::mutex> guard(gMutex);
        gAdded.push_back(path);
    }
    kit::backend::AddRecentFile(path, mimeType ? mimeType : "application/octet-stream");
}

std::vector<std::string> kit::RecentFilesAdded() {
    std::lock_guard<std::mutex> guard(gMutex);
    return gAdded;
}
